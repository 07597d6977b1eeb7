#include "app/gui/termination_requests.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <atomic>
#include <cerrno>

#include "app/core/app_core.h"
#include "app/gui/core_events.h"
#include "app/gui/file_adding.h"
#include "app/gui/main_actions.h"
#include "app/gui/main_window.h"

namespace vexmora {

namespace {

constexpr int EndingSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int RetryMs = 20;

// The handler only writes a byte; the window hears of it in its event loop.
std::atomic<int> gSignalWriteEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

void OnEndingSignal(int) {
  const int saved = errno;
  const char byte = 1;
  if (const int descriptor = gSignalWriteEnd.load(); descriptor >= 0) {
    const ssize_t written = write(descriptor, &byte, 1);  // a full pipe already holds a request
    static_cast<void>(written);
  }
  errno = saved;
}

}  // namespace

TerminationRequests::TerminationRequests(MainWindow& window) : QObject(&window), m_main(window) {
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, m_descriptors) != 0) return;
  gSignalWriteEnd.store(m_descriptors[1]);
  m_notifier = new QSocketNotifier(m_descriptors[0], QSocketNotifier::Read, this);
  connect(m_notifier, &QSocketNotifier::activated, this, &TerminationRequests::OnSignal);
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(EndingSignals); ++i) sigaction(EndingSignals[i], &action, &m_previous[i]);
}

TerminationRequests::~TerminationRequests() {
  if (m_descriptors[0] < 0) return;
  for (std::size_t i = 0; i < std::size(EndingSignals); ++i) sigaction(EndingSignals[i], &m_previous[i], nullptr);
  gSignalWriteEnd.store(-1);
  close(m_descriptors[0]);
  close(m_descriptors[1]);
}

void TerminationRequests::OnSignal() {
  char bytes[64];
  while (read(m_descriptors[0], bytes, sizeof bytes) > 0) {
  }
  if (m_ending) return;  // a second request changes nothing: the end is under way
  m_ending = true;
  TAppCore& core = m_main.Core();
  if (core.Converting() || core.Merging()) {
    if (m_main.Actions().stopAll->isEnabled())
      m_main.Actions().stopAll->trigger();  // as the user's Stop All
    else
      core.StopAll();
  }
  CloseWhenIdle();
}

// The outputs take their names in the steps after the run; a dialog waiting
// for an answer (a message, the add window's list of refusals) gets none;
// files being added finish first. Then the window closes.
void TerminationRequests::CloseWhenIdle() {
  if (m_main.Core().Busy()) {
    connect(&m_main.Events(), &CoreEvents::runCycleOver, this, &TerminationRequests::CloseWhenIdle,
            Qt::SingleShotConnection);
    return;
  }
  if (QWidget* modal = QApplication::activeModalWidget()) {
    modal->close();
    // Its own event loop ends first; what opened it then goes on.
    QTimer::singleShot(RetryMs, this, &TerminationRequests::CloseWhenIdle);
    return;
  }
  if (m_main.Adding().Running()) {
    connect(&m_main.Adding(), &FileAdding::batchFinished, this, &TerminationRequests::CloseWhenIdle,
            Qt::SingleShotConnection);
    return;
  }
  m_main.close();
}

}  // namespace vexmora
