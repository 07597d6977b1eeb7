#include "app/gui/output_folder_control.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "app/core/app_core.h"
#include "app/core/program_files.h"
#include "app/gui/chosen_folder.h"
#include "app/gui/desktop_actions.h"
#include "app/gui/editor_commands.h"
#include "app/gui/main_actions.h"
#include "app/gui/main_window.h"
#include "app/gui/editors/controls/message_box.h"
#include "app/gui/profile_panel.h"
#include "app/gui/editors/controls/qt_text.h"
#include "profiles/language_texts.h"

namespace vexmora {

OutputFolderControl::OutputFolderControl(MainWindow& window) : QObject(&window), m_main(window) {
  ChooseFolder = AskForFolder;
  FileSystemOf = FileSystemTypeOf;
  ProfilePanel& panel = window.Profile();
  panel.ShowOutputFolder(ToQString(window.Core().OutputFolder()));
  connect(panel.btnOutPath, &QToolButton::clicked, this, &OutputFolderControl::Browse);
  connect(panel.btnOpen, &QPushButton::clicked, this, &OutputFolderControl::Open);
  connect(window.Actions().openOutputFolder, &QAction::triggered, this, &OutputFolderControl::Open);
}

bool OutputFolderControl::Choose(const QString& folder) {
  if (!AcceptChosenFolder(&m_main, folder, LanguageTexts().Dialog.InvalidDir, FileSystemOf)) return false;
  const std::string path = QDir(folder).absolutePath().toStdString();
  m_main.Core().SetOutputFolder(path);
  m_main.Files().SaveOutputFolder(path);
  m_main.Profile().ShowOutputFolder(ToQString(path));
  return true;
}

bool OutputFolderControl::CheckExists() {
  if (m_main.Core().PathExists()) return true;
  ShowMessage(&m_main, TMessageKind::Error, ProgramTitle(), ToQString(LanguageTexts().Dialog.InvalidDir));
  m_main.Editors().OpenOptions(true);
  return false;
}

void OutputFolderControl::Browse() {
  const QString folder = ChooseFolder(&m_main, ToQString(LanguageTexts().Main.SelectOutputDialogTitle),
                                      ToQString(m_main.Core().OutputFolder()));
  if (!folder.isEmpty()) Choose(folder);
}

void OutputFolderControl::Open() { m_main.Desktop().OpenFolder(m_main.Core().OutputFolder()); }

}  // namespace vexmora
