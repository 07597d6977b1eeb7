#include "app/gui/gui_program.h"

#include <QFileInfo>
#include <QTimer>
#include <memory>

#include "app/core/app_core.h"
#include "app/core/kept_list.h"
#include "app/core/program_files.h"
#include "app/gui/artwork.h"
#include "app/gui/file_adding.h"
#include "app/gui/kept_list_control.h"
#include "app/gui/update_rules.h"
#include "app/gui/main_window.h"
#include "app/gui/editors/controls/message_box.h"
#include "app/gui/qt_event_loop.h"
#include "app/gui/editors/controls/qt_text.h"
#include "app/gui/run_mode_dialog.h"
#include "app/gui/splash_window.h"
#include "app/gui/vexmora_application.h"
#include "profiles/language_texts.h"

namespace vexmora {

namespace {

constexpr const char* WindowStateFileName = "Window.ini";

void ShowStartError(const std::string& text) {
  ShowMessage(nullptr, TMessageKind::Error, ProgramTitle(), ToQString(text));
}

// The paths given on the command line, made absolute against the folder the
// program was started in.
QStringList CommandLinePaths(const QStringList& arguments) {
  QStringList paths;
  for (qsizetype index = 1; index < arguments.size(); ++index)
    paths << QFileInfo(arguments[index]).absoluteFilePath();
  return paths;
}

// Asks for the run mode and stores the answer at once.
int AskRunMode(TProgramFiles& files) {
  RunModeDialog dialog(files.Settings().RunMode);
  QObject::connect(&dialog, &RunModeDialog::choiceMade,
                   [&files](int mode, bool showNextTime) { files.SaveRunMode(mode, showNextTime); });
  dialog.exec();
  return files.Settings().RunMode;
}

}  // namespace

int RunGuiProgram(int argc, char** argv) {
  VexmoraApplication application(argc, argv);
  // No display name: the window manager would get it appended to every
  // caption ("Vexmora - Running Mode — Vexmora"); the captions are complete.
  QApplication::setApplicationName(QStringLiteral("vexmora"));
  QApplication::setDesktopFileName(QStringLiteral("org.vexmora.Vexmora"));
  QApplication::setWindowIcon(artwork::Icon(QString::fromLatin1(artwork::AppIcon)));
  QtEventLoop loop;

  auto splash = std::make_unique<SplashWindow>(true);
  splash->show();
  QApplication::processEvents();

  // The main window's start: language, settings, default folders and
  // profiles, the media libraries, leftover temporaries.
  TProgramFiles files;
  const TProgramStart start = files.Start(true);
  TAppCore core(files.Profiles().Table(), loop);
  if (!core.LoadLibraries()) {
    ShowStartError(LanguageTexts().Dialog.LoadLibErr + "\n" + core.LastErrMsg());
    return 1;
  }
  QStringList problems;
  for (const std::string& warning : start.Warnings) problems << ToQString(warning);
  if (!start.Ok) {
    ShowStartError((problems << ToQString(start.Error)).join(QStringLiteral("\n\n")).toStdString());
    return 1;
  }
  if (!problems.isEmpty())
    ShowMessage(nullptr, TMessageKind::Warning, ProgramTitle(), problems.join(QStringLiteral("\n\n")));
  files.Configure(core);
  core.DeleteTempFile();

  TMainWindowSetup setup;
  setup.Core = &core;
  setup.Files = &files;
  setup.RunMode = files.Settings().RunMode;
  setup.WindowStateFile = files.Folder() + "/" + WindowStateFileName;
  setup.UpdateServer = UpdateServerBase(files.SettingsFile(), VEXMORA_UPDATE_SERVER);
  setup.KeptListFile = files.Folder() + "/" + KeptListFileName;
  MainWindow window(setup);

  if (files.Settings().ShowRunMode) {
    splash.reset();
    window.SetRunMode(AskRunMode(files));
  }
  window.show();
  window.KeptList()->RestoreAtStart();
  const QStringList paths = CommandLinePaths(QApplication::arguments());
  if (!paths.isEmpty())
    QTimer::singleShot(0, &window, [&window, paths] { window.Adding().AddDropped(paths); });
  return QApplication::exec();
}

}  // namespace vexmora
