#pragma once

// Bringing files into the list: the file dialog, a folder with or without its
// subfolders, files and folders dropped on the window, and the files named on
// the command line. All run the same batch with the add-progress window.

#include <QObject>
#include <QStringList>
#include <functional>

namespace vexmora {

class MainWindow;
class AddProgressWindow;

class FileAdding : public QObject {
  Q_OBJECT

 public:
  explicit FileAdding(MainWindow& window);

  // The dialogs; tests put in their own choices. An empty answer adds nothing.
  std::function<QStringList(QWidget* parent, const QString& title, const QString& folder, const QString& filter)>
      ChooseFiles;
  std::function<QString(QWidget* parent, const QString& title)> ChooseFolder;

  void AddFilesDialog();
  // `recursive`: with the files of every subfolder, depth first.
  void AddFolderDialog(bool recursive);
  // Dropped paths (also the command line's): files are added, a folder adds
  // the files directly inside it.
  void AddDropped(const QStringList& paths);

  bool Running() const { return m_window != nullptr; }
  // The add-progress window of the running batch, or null.
  AddProgressWindow* ProgressWindow() const { return m_window; }
  // The file dialog's filter as the program builds it.
  static QString FileDialogFilter();

 signals:
  void batchFinished();

 private:
  // The frame around every batch; `work` adds the files.
  void RunBatch(int fileCount, const std::function<void()>& work);
  void AddOne(const QString& path);
  void AddFolderFiles(const QString& folder);

  MainWindow& m_main;
  AddProgressWindow* m_window = nullptr;
  QString m_dialogFolder;  // remembered while the program runs
};

}  // namespace vexmora
