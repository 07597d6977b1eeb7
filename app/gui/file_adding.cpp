/*
 * Adds files to the list from the file dialog, a chosen folder or dropped paths. Each entry point
 * gathers its paths and hands RunBatch a function that calls AddOne for each file. RunBatch shows
 * the progress window, disables the main window's controls meanwhile and finally lists the errors
 * the core collected. m_window is set for exactly that time, so Running() turns away a second
 * batch, and AddOne and AddFolderFiles may only run inside one.
 */
#include "app/gui/file_adding.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QScopeGuard>
#include <QTableView>

#include "app/core/app_core.h"
#include "app/core/folder_scan.h"
#include "app/gui/add_progress_window.h"
#include "app/gui/list_panel.h"
#include "app/gui/main_actions.h"
#include "app/gui/main_window.h"
#include "app/gui/output_folder_control.h"
#include "app/gui/editors/controls/message_box.h"
#include "app/gui/editors/controls/qt_text.h"
#include "app/gui/run_mode_dialog.h"
#include "platform/main_thread.h"
#include "profiles/language_texts.h"

namespace vexmora {

namespace {

// Holds the two lists below joined together, so an extension added to either belongs here as well.
// The patterns only shape the file dialog; folder scans and drops do not use them.
constexpr const char* VideoAudioPatterns =
    "*.AVI;*.AVM;*.ASF;*.WMV;*.AVS;*.FLV;*.MKV;*.MOV;*.3GP;*.3G2;*.MP4;*.MPG;*.MPEG;*.DAT;*.OGM;*.VOB;*.RM;"
    "*.RMVB;*.TS;*.TP;*.NSV;*.SWF;*.DV;*.MP3;*.AAC;*.WAV;*.WMA;*.CDA;*.FLAC;*.M4A;*.MID;*.MKA;*.MP2;*.MPA;"
    "*.MPC;*.APE;*.OFR;*.OGG;*.RA;*.WV;*.TTA;*.AC3;*.DTS;*.AMR;*.AIFF";
constexpr const char* VideoPatterns =
    "*.AVI;*.AVM;*.ASF;*.WMV;*.AVS;*.FLV;*.MKV;*.MOV;*.3GP;*.3G2;*.MP4;*.MPG;*.MPEG;*.DAT;*.OGM;*.VOB;*.RM;"
    "*.RMVB;*.TS;*.TP;*.NSV;*.SWF;*.DV";
constexpr const char* AudioPatterns =
    "*.MP3;*.AAC;*.WAV;*.WMA;*.CDA;*.FLAC;*.M4A;*.MID;*.MKA;*.MP2;*.MPA;*.MPC;*.APE;*.OFR;*.OGG;*.RA;*.WV;"
    "*.TTA;*.AC3;*.DTS;*.AMR;*.AIFF";

// One filter entry in Qt's form: "Caption (*.a *.A ...)". Linux file names
// are case-sensitive, so each pattern is offered in both cases.
QString FilterEntry(const std::string& caption, const char* patterns) {
  // For the caption "Video" and "*.MP4;*.TS" the result is "Video (*.mp4 *.MP4 *.ts *.TS)".
  QStringList both;
  for (const QString& pattern : QString::fromLatin1(patterns).split(QLatin1Char(';'), Qt::SkipEmptyParts))
    both << pattern.toLower() << pattern;
  return ToQString(caption) + QStringLiteral(" (") + both.join(QLatin1Char(' ')) + QLatin1Char(')');
}


}  // namespace

// The window becomes the QObject parent and so deletes this object. Its actions must already
// exist, as they are connected here.
FileAdding::FileAdding(MainWindow& window) : QObject(&window), m_main(window) {
  ChooseFiles = [](QWidget* parent, const QString& title, const QString& folder, const QString& filter) {
    return QFileDialog::getOpenFileNames(parent, title, folder, filter);
  };
  ChooseFolder = [](QWidget* parent, const QString& title) {
    return QFileDialog::getExistingDirectory(parent, title);
  };
  // The same commands in the File menu, the list's popup menu and the Add button's menu.
  MainActions& actions = window.Actions();
  connect(actions.addFiles, &QAction::triggered, this, &FileAdding::AddFilesDialog);
  connect(actions.addFolder, &QAction::triggered, this, [this] { AddFolderDialog(false); });
  connect(actions.addFolderRecursive, &QAction::triggered, this, [this] { AddFolderDialog(true); });
}


QString FileAdding::FileDialogFilter() {
  const TMainTexts& texts = LanguageTexts().Main;
  // Qt separates filters with ";;" and starts on the first one, so the dialog opens showing all
  // files.
  return QStringList{ToQString(texts.AllFiles) + QStringLiteral(" (*)"),
                     FilterEntry(texts.VideoAudioFiles, VideoAudioPatterns),
                     FilterEntry(texts.VideoFiles, VideoPatterns), FilterEntry(texts.AudioFiles, AudioPatterns)}
      .join(QStringLiteral(";;"));
}

void FileAdding::AddFilesDialog() {
  if (Running() || !m_main.OutputFolder().CheckExists()) return;
  const QStringList files = ChooseFiles(&m_main, ToQString(LanguageTexts().Main.AddDialogTitle), m_dialogFolder,
                                        FileDialogFilter());
  if (files.isEmpty()) return;
  // The next dialog opens in the folder of the first chosen file; a cancelled dialog returns above
  // and keeps the old folder.
  m_dialogFolder = QFileInfo(files.front()).absolutePath();
  RunBatch(static_cast<int>(files.size()), [this, files] {
    for (const QString& file : files) AddOne(file);
  });
}

void FileAdding::AddFolderDialog(bool recursive) {
  if (Running() || !m_main.OutputFolder().CheckExists()) return;
  const TMainTexts& texts = LanguageTexts().Main;
  const QString folder = ChooseFolder(
      &m_main, ToQString(recursive ? texts.SelectDirectoryDialogTitle1 : texts.SelectDirectoryDialogTitle));
  if (folder.isEmpty()) return;
  const TFolderScan scan = ScanFolder(folder.toStdString(), "*.*", recursive);
  // Refused paths alone still start a batch, with a count of 0, so that their reasons are shown.
  if (scan.Files.empty() && scan.Refused.empty()) return;  // nothing to add, nothing to say
  RunBatch(static_cast<int>(scan.Files.size()), [this, scan] {
    // Noted inside the batch because RunBatch clears the error list first; noted earlier, these
    // would be lost.
    for (const auto& [path, reason] : scan.Refused) m_main.Core().NoteAddError(path, reason);
    for (const std::string& file : scan.Files) AddOne(ToQString(file));
  });
}

// The output folder is not checked here but in RunBatch. A path that is neither a file nor a
// folder is passed over without a message.
void FileAdding::AddDropped(const QStringList& paths) {
  if (Running() || m_main.Core().Busy() || paths.isEmpty()) return;
  RunBatch(static_cast<int>(paths.size()), [this, paths] {
    for (const QString& path : paths) {
      const QFileInfo info(path);
      if (info.isDir())
        AddFolderFiles(path);
      else if (info.isFile())
        AddOne(path);
    }
  });
}

void FileAdding::AddFolderFiles(const QString& folder) {
  const TFolderScan scan = ScanFolder(folder.toStdString(), "*.*", false);
  for (const auto& [path, reason] : scan.Refused) m_main.Core().NoteAddError(path, reason);
  // The folder itself was counted as one dropped item.
  m_window->RaiseMaximum(static_cast<int>(scan.Files.size()));
  for (const std::string& file : scan.Files) AddOne(ToQString(file));
}

// ProcessMessages also delivers user input, so a click could arrive in the middle of a batch; the
// disabled controls and the Running() tests keep it from starting another.
void FileAdding::AddOne(const QString& path) {
  ProcessMessages();  // the add window repaints between files
  m_window->ShowCurrentFile(path);
  m_main.Core().AddFilesToList(path.toStdString());
  m_window->Advance();
  m_main.List().ScrollToBottom();
}

void FileAdding::RunBatch(int fileCount, const std::function<void()>& work) {
  TAppCore& core = m_main.Core();
  // Covers dropped paths, and checks again for the dialogs, since the folder may have vanished
  // while one was open.
  if (!m_main.OutputFolder().CheckExists()) return;
  core.ClearAddErrors();
  AddProgressWindow window(fileCount, m_main.RunMode() != WizardMode, &m_main);
  m_window = &window;
  m_main.UpdateCommands();
  QWidget* const central = m_main.centralWidget();
  central->setEnabled(false);
  m_main.menuBar()->setEnabled(false);
  // Runs however the function is left, even by an exception. Being declared after `window`, it is
  // destroyed first, so m_window is null before the window it pointed to is gone. The signal comes
  // last, when Running() is already false and the controls work again.
  const auto restore = qScopeGuard([&] {
    m_window = nullptr;
    central->setEnabled(true);
    m_main.menuBar()->setEnabled(true);
    m_main.raise();
    m_main.activateWindow();
    m_main.UpdateCommands();
    emit batchFinished();
  });
  window.show();
  window.setFocus();
  work();
  if (!core.AddErrors().empty()) {
    QStringList errors;
    for (const std::string& error : core.AddErrors()) errors << ToQString(error);
    window.hide();
    m_main.raise();
    window.ShowErrors(errors);
    central->setEnabled(true);
    // The batch still counts as running while the errors are being read, and the menu bar stays
    // disabled until this returns.
    window.exec();
  }
}

}  // namespace vexmora
