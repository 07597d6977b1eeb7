#include "app/gui/chosen_folder.h"

#include <QFileDialog>
#include <QStorageInfo>

#include "app/gui/editors/controls/message_box.h"
#include "app/gui/editors/controls/qt_text.h"
#include "profiles/language_texts.h"
#include "profiles/program_options.h"

namespace vexmora {

QString AskForFolder(QWidget* parent, const QString& title, const QString& start) {
  return QFileDialog::getExistingDirectory(parent, title, start);
}

std::string FileSystemTypeOf(const QString& folder) { return QStorageInfo(folder).fileSystemType().toStdString(); }

bool AcceptChosenFolder(QWidget* parent, const QString& folder, const std::string& missingText,
                        const std::function<std::string(const QString& folder)>& fileSystemOf) {
  const auto fileSystem = [&](const std::string& path) { return fileSystemOf(ToQString(path)); };
  switch (CheckChosenFolder(folder.toStdString(), fileSystem)) {
    case TChosenFolderProblem::Missing:
      ShowMessage(parent, TMessageKind::Error, ToQString(LanguageTexts().Dialog.CaptionError), ToQString(missingText));
      return false;
    case TChosenFolderProblem::OpticalDisc:
      ShowMessage(parent, TMessageKind::Information, ProgramTitle(), QString::fromUtf8(OpticalFolderRefusal));
      return false;
    case TChosenFolderProblem::None: break;
  }
  return true;
}

}  // namespace vexmora
