#pragma once

// Snapshots: the picture on screen in the preview saved into the snapshot
// folder in the chosen format, under the file's name with "_N" when taken;
// and the snapshot-folder menu (open it in the file manager, or choose
// another folder, refused on an optical disc).

#include <QObject>
#include <QString>
#include <functional>
#include <string>

namespace vexmora {

class MainWindow;
class PreviewControl;
class PreviewPanel;

class SnapshotControl : public QObject {
  Q_OBJECT

 public:
  SnapshotControl(MainWindow& window, PreviewPanel& panel, PreviewControl& preview);

  // The folder dialog; tests give their own answer. Empty: cancelled.
  std::function<QString(QWidget* parent, const QString& title, const QString& start)> ChooseFolder;
  // The file system type of the disc a folder is on.
  std::function<std::string(const QString& folder)> FileSystemOf;

  // Saves the picture on screen; the file written, empty when none was.
  QString TakeSnapshot();
  // Takes `folder` as the snapshot folder after the checks; false when refused.
  bool Choose(const QString& folder);
  void Browse();
  void OpenFolder();

 signals:
  // The snapshot folder is missing: the options window should open on its folders.
  void optionsRequested();

 private:
  MainWindow& m_main;
  PreviewControl& m_preview;
};

}  // namespace vexmora
