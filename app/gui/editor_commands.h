#pragma once

// The main window's way into the editors: the options window from the
// Options command, taking its values when it closes; the option editor for
// the Edit command and, in wizard mode, for every added file.

#include <QObject>
#include <memory>

#include "probe/av_probe.h"

namespace vexmora {

class MainWindow;
class OptionEditor;
class TProfileLists;
class TAppCore;
struct TOutFileSet;

class EditorCommands : public QObject {
  Q_OBJECT

 public:
  explicit EditorCommands(MainWindow& window);
  ~EditorCommands() override;

  // Opens the options window, on its General page for the folder checks;
  // afterwards the window and the core work with what it left.
  void OpenOptions(bool generalPage = false);
  // Edits row `row` in the option editor; a confirmed edit makes its task again.
  void Edit(int row);
  // The one option editor, made on first use.
  OptionEditor& Editor();
  // The profile editor over the main window's lists; with OK the main
  // window takes its profile for the selected rows.
  void OpenProfileEditor();

 signals:
  // The options window closed and its values were taken.
  void optionsTaken();

 private:
  // Wizard mode: the editor for a file being added; false discards it.
  bool ConfirmNewEntry(TOutFileSet& entry);
  // Shows the editor over `entry` (its file in the editor's probe); true when
  // finished. Finish is refused, with the reason, while the core would not
  // make a task of the edit: `row` is the row edited, -1 a file being added.
  bool EditEntry(const TOutFileSet& entry, int row);
  // Shows the profile editor over `lists`; true when closed with OK.
  bool ShowProfileEditor(const TProfileLists& lists);

  MainWindow& m_main;
  TAppCore& m_core;  // outlives the window
  OptionEditor* m_editor = nullptr;
  TAVProbe m_probe;
  int m_lastProfileGroup = -1;  // what the profile editor showed when closed with OK
  int m_lastProfileIndex = -1;
};

}  // namespace vexmora
