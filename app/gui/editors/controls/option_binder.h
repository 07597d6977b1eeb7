#pragma once

// Runs the binding table (profiles/option_bindings.h) over the option
// editor's controls, found by their object names under `root`.

class QWidget;

namespace vexmora {

struct TOutFileSet;

void LoadBoundControls(QWidget& root, const TOutFileSet& entry);
void StoreBoundControls(const QWidget& root, TOutFileSet& entry);
// The check boxes' captions from the language texts.
void UpdateBoundCaptions(QWidget& root);
// Every control that follows a box is enabled exactly when the box is ticked.
void ApplyEnablingRules(QWidget& root);

}  // namespace vexmora
