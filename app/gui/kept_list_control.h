#pragma once

// The conversion list kept between program runs, on screen. At start it
// asks "Restore the list from last time?" after an unclean end, brings the
// list back at once when the user keeps it between starts, and says when a
// damaged list file was set aside; while the program runs it hands every
// change of the list to the keeper; a clean end closes or removes the file.

#include <QObject>
#include <memory>
#include <string>

namespace vexmora {

class MainWindow;
class CoreEvents;
class TKeptListKeeper;

class KeptListControl : public QObject {
  Q_OBJECT

 public:
  KeptListControl(MainWindow& window, CoreEvents& events, const std::string& listFile);
  ~KeptListControl() override;

  // The start's last step, once the window shows (the program's start runs
  // it; so do the tests that start the window as the program does).
  void RestoreAtStart();
  // The window closes for good.
  void ProgramEnding();

 private:
  void BringBack();

  MainWindow& m_main;
  std::unique_ptr<TKeptListKeeper> m_keeper;
};

}  // namespace vexmora
