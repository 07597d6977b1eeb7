#pragma once

// The program's application object. Any exception that reaches the event
// loop in the GUI thread is shown in a message box and the program goes on.

#include <QApplication>
#include <exception>

namespace vexmora {

class VexmoraApplication : public QApplication {
  Q_OBJECT

 public:
  VexmoraApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

  // Shows one caught exception: its message with the period rule, captioned
  // with the application title; a warning icon for the engine's exceptions,
  // an error icon for any other.
  static void ShowAppException(const std::exception& failure);
  static void ShowUnknownException();
};

}  // namespace vexmora
