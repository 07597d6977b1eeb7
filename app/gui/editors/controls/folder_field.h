#pragma once

// A read-only folder field with its "..." button. The button opens a folder
// dialog; a folder on a CD or DVD is refused with a message, any other is
// shown in the field and reported.

#include <QString>
#include <QWidget>
#include <functional>
#include <string>

class QLineEdit;
class QToolButton;

namespace vexmora {

class FolderField : public QWidget {
  Q_OBJECT

 public:
  // `editName` and `buttonName` are the object names of the field and the button.
  FolderField(const QString& editName, const QString& buttonName, QWidget* parent = nullptr);

  QString Folder() const;
  void SetFolder(const QString& folder);
  void SetDialogTitle(const QString& title) { m_dialogTitle = title; }
  // Takes `folder` unless it lies on an optical disc; false when refused.
  bool Choose(const QString& folder);

  // The folder dialog (empty: cancelled) and the file system a folder is on;
  // shared by every field, so tests answer for all of them.
  using TChooser = std::function<QString(QWidget* parent, const QString& title, const QString& start)>;
  using TFileSystemOf = std::function<std::string(const QString& folder)>;
  static TChooser& Chooser();
  static TFileSystemOf& FileSystemOf();

  QLineEdit* edit;
  QToolButton* button;

 signals:
  void folderChosen(const QString& folder);

 private:
  void Browse();

  QString m_dialogTitle;
};

}  // namespace vexmora
