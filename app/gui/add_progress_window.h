#pragma once

// The window shown while a batch of files is added: a gauge, the file being
// added, and at the end the files that could not be added with an OK button.
// It cannot be closed until the error list shows.

#include <QDialog>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace vexmora {

class AddProgressWindow : public QDialog {
  Q_OBJECT

 public:
  // `stayOnTop`: in wizard mode it is a normal window, so that the option
  // editor can come in front of it.
  AddProgressWindow(int fileCount, bool stayOnTop, QWidget* parent = nullptr);

  // A folder dropped with the files raises the count.
  void RaiseMaximum(int moreFiles);
  int Maximum() const;
  void ShowCurrentFile(const QString& path);
  void Advance();
  int Position() const;

  // Switches to the error list (gauge hidden, OK shown) and lets the window close.
  void ShowErrors(const QStringList& errors);
  bool ErrorsShown() const { return m_closable; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  QLabel* m_file;
  QProgressBar* m_gauge;
  QListWidget* m_errors;
  QPushButton* m_ok;
  bool m_closable = false;
};

}  // namespace vexmora
