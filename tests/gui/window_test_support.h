#pragma once

// The real main window over a real application core, on fixture FLV files,
// with the message boxes and power actions recorded instead of shown.

#include <gtest/gtest.h>

#include <QAction>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/app_core.h"
#include "app/gui/main_window.h"
#include "app/gui/editors/controls/message_box.h"
#include "app/gui/power_actions.h"
#include "app/gui/qt_event_loop.h"
#include "app/core/program_files.h"
#include "tests/fixtures/temp_dir.h"

namespace vexmora::test {

struct TShownMessage {
  TMessageKind Kind;
  QString Caption;
  QString Text;
};

// Records the requests instead of asking the session manager.
class RecordingPowerActions : public PowerActions {
 public:
  void Request(TPowerAction action) override { Requests.push_back(action); }
  std::vector<TPowerAction> Requests;
};

// Drops local files and folders on `target` as a file manager does.
void Drop(QWidget& target, const QStringList& paths);

class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest();
  ~MainWindowTest() override;

  // A 160x120 FLV1 + MP3 file of `seconds` in the input folder (or a subfolder of it).
  std::string MakeFlv(const std::string& name, double seconds = 1.0);
  std::string MakeTextFile(const std::string& name);
  std::string InFolder() const { return Folder.File("in"); }
  std::string OutFolder() const { return Folder.File("out"); }

  // Builds the window (tests may change the setup first).
  void OpenWindow();
  void ActivateWindow();
  // Adds files through the file dialog's path.
  void AddFiles(const QStringList& files);
  QString Cell(int row, int column) const;
  QStringList Captions() const;
  // Serves the event loop until `done` or the time is up.
  static bool WaitFor(const std::function<bool()>& done, int timeoutMs = 60000);
  // Waits for the run and every step after it.
  bool WaitForRunEnd(int timeoutMs = 120000);
  // Closes the next modal window that opens (a message box or a list window) and
  // reports its object name.
  void CloseNextModal(std::function<void(QWidget* modal)> inspect = {});
  // Runs `act` on the next modal window that opens; `act` closes it.
  void OnNextModal(std::function<void(QWidget* modal)> act);
  std::vector<QString> MessageTexts() const;
  // Clicks through the menu bar: the menus named (object names, each opened
  // from the one before), then `item`.
  void ChooseFromMenuBar(const QStringList& menus, QAction* item);

  TTempDir Folder;
  std::unique_ptr<TProgramFiles> Files;
  std::unique_ptr<QtEventLoop> Loop;
  std::unique_ptr<TAppCore> Core;
  RecordingPowerActions Power;
  TMainWindowSetup Setup;
  std::unique_ptr<MainWindow> Window;
  std::vector<TShownMessage> Messages;
  bool CycleOver = false;
};

}  // namespace vexmora::test
