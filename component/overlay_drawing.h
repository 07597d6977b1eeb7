#pragma once

#include "component/task_runner.h"

namespace vexmora {

// Draws the output's overlays into a frame: the added picture first, then the
// text (in its face, size, colour and style, without a background box).
void DrawOverlays(const TFFmpeg& task, TBitmap& frame);

// The frame-hook handler that the GUI and the command-line front end install
// on their conversion component. Text needs a QGuiApplication to exist.
TCustomHookEvent OverlayHookHandler();

}  // namespace vexmora
