/*
 * Shows a folder in a read-only line edit beside a browse button. Browse asks the chooser and
 * passes a non-empty answer to Choose, which tests the file system, normalises the path, shows it
 * and emits folderChosen. SetFolder only changes the display, with no test and no signal. The line
 * edit's text is the only copy of the folder.
 */
#include "app/gui/editors/controls/folder_field.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStorageInfo>
#include <QToolButton>

#include "profiles/program_options.h"
#include "app/gui/editors/controls/message_box.h"

namespace vexmora {

FolderField::FolderField(const QString& editName, const QString& buttonName, QWidget* parent) : QWidget(parent) {
  edit = new QLineEdit(this);
  edit->setObjectName(editName);
  edit->setReadOnly(true);
  button = new QToolButton(this);
  button->setObjectName(buttonName);
  button->setText(QStringLiteral("..."));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(edit, 1);
  layout->addWidget(button);
  setFocusProxy(edit);
  connect(button, &QToolButton::clicked, this, &FolderField::Browse);
}

QString FolderField::Folder() const { return edit->text(); }

void FolderField::SetFolder(const QString& folder) {
  edit->setText(folder);
  edit->setToolTip(folder);
}

bool FolderField::Choose(const QString& folder) {
  // The test comes before any change, so after a refusal the former folder still shows and no
  // signal goes out.
  if (IsOpticalFileSystem(FileSystemOf()(folder))) {
    ShowMessage(this, TMessageKind::Information, ProgramTitle(),
                QStringLiteral("Output folder cannot be located in CD-ROM."));
    return false;
  }
  // With /home/a as the current directory, "b/../c" is stored as /home/a/c.
  SetFolder(QDir::cleanPath(QDir(folder).absolutePath()));
  emit folderChosen(Folder());
  return true;
}

FolderField::TChooser& FolderField::Chooser() {
  static TChooser chooser = [](QWidget* parent, const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, title, start);
  };
  return chooser;
}

FolderField::TFileSystemOf& FolderField::FileSystemOf() {
  static TFileSystemOf fileSystemOf = [](const QString& folder) {
    return QStorageInfo(folder).fileSystemType().toStdString();
  };
  return fileSystemOf;
}

void FolderField::Browse() {
  // The dialog starts at the folder now shown.
  const QString folder = Chooser()(window(), m_dialogTitle, Folder());
  if (!folder.isEmpty()) Choose(folder);
}

}  // namespace vexmora
