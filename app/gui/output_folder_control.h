#pragma once

// The output folder field: browsing for another folder (refused on a
// read-only optical disc, stored at once otherwise) and opening it in the
// file manager.

#include <QObject>
#include <QString>
#include <functional>
#include <string>

namespace vexmora {

class MainWindow;

class OutputFolderControl : public QObject {
  Q_OBJECT

 public:
  explicit OutputFolderControl(MainWindow& window);

  // The folder dialog; tests give their own answer. Empty: cancelled.
  std::function<QString(QWidget* parent, const QString& title, const QString& start)> ChooseFolder;
  // The file system type of the disc a folder is on.
  std::function<std::string(const QString& folder)> FileSystemOf;

  // Takes `folder` as the output folder after the checks; false when refused.
  bool Choose(const QString& folder);
  // True when the output folder is there; otherwise says so and opens the
  // options window on the page where the folder is chosen.
  bool CheckExists();
  void Browse();
  void Open();

 private:
  MainWindow& m_main;
};

}  // namespace vexmora
