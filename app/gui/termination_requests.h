#pragma once

// The window ends on SIGTERM (the session ending, `kill`), SIGHUP (the
// terminal it was started from closed) and SIGINT (Ctrl-C there) as when the
// user stops and closes it: a run or merge stops as with Stop All, what was
// written takes its final name, no temporary stays behind, and then the
// window closes. While this object lives those signals come here instead of
// ending the process on the spot; it gives them back when it goes.

#include <QObject>
#include <csignal>

class QSocketNotifier;

namespace vexmora {

class MainWindow;

class TerminationRequests : public QObject {
  Q_OBJECT

 public:
  explicit TerminationRequests(MainWindow& window);
  ~TerminationRequests() override;

 private:
  void OnSignal();
  void CloseWhenIdle();

  MainWindow& m_main;
  QSocketNotifier* m_notifier = nullptr;
  struct sigaction m_previous[3] = {};
  int m_descriptors[2] = {-1, -1};
  bool m_ending = false;
};

}  // namespace vexmora
