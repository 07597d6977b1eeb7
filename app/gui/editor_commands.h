#pragma once

// The main window's way into the editors: the options window from the
// Options command, taking its values when it closes.

#include <QObject>

namespace vexmora {

class MainWindow;

class EditorCommands : public QObject {
  Q_OBJECT

 public:
  explicit EditorCommands(MainWindow& window);

  // Opens the options window, on its General page for the folder checks;
  // afterwards the window and the core work with what it left.
  void OpenOptions(bool generalPage = false);

 private:
  MainWindow& m_main;
};

}  // namespace vexmora
