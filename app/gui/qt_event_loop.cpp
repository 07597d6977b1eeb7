#include "app/gui/qt_event_loop.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>
#include <deque>
#include <mutex>
#include <utility>

#include "platform/main_thread.h"

namespace vexmora {

namespace {

// Calls posted to the main thread, oldest first. Qt's queued invocation
// carries only a wake-up without data: the calls pass this lock alone, where
// race checkers see the hand-over (they cannot look into Qt's own queue).
std::mutex gPostedLock;
std::deque<std::function<void()>> gPosted;

void RunOldestPosted() {
  std::function<void()> call;
  {
    std::lock_guard<std::mutex> guard(gPostedLock);
    if (gPosted.empty()) return;
    call = std::move(gPosted.front());
    gPosted.pop_front();
  }
  call();
}

}  // namespace

QtEventLoop::QtEventLoop() {
  auto& dispatcher = TMainThreadDispatcher::Instance();
  dispatcher.SetMainThread(std::this_thread::get_id());
  // The wake-up comes in the worker that queued a call; a queued invocation
  // takes it over to the main thread. It goes to the application object,
  // which outlives every worker, and serving an empty queue does no harm.
  dispatcher.SetWakeUpHandler([] {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { TMainThreadDispatcher::Instance().ProcessPending(); },
        Qt::QueuedConnection);
  });
  // Code that lets window messages run between steps (an add batch) keeps
  // the window painted and answering.
  SetMessagePumpExtension([] { QCoreApplication::processEvents(); });
}

QtEventLoop::~QtEventLoop() {
  SetMessagePumpExtension(nullptr);
  TMainThreadDispatcher::Instance().SetWakeUpHandler(nullptr);
  // A worker may have queued a call just before; serve it rather than leave it waiting.
  TMainThreadDispatcher::Instance().ProcessPending();
  // Posted calls go with the loop, as their wake-ups do with its context.
  std::lock_guard<std::mutex> guard(gPostedLock);
  gPosted.clear();
}

// One wake-up per call keeps the calls between the other events in the order
// they were posted. The wake-up is made under the lock its serving takes first.
void QtEventLoop::Post(std::function<void()> call) {
  std::lock_guard<std::mutex> guard(gPostedLock);
  gPosted.push_back(std::move(call));
  QMetaObject::invokeMethod(&m_context, [] { RunOldestPosted(); }, Qt::QueuedConnection);
}

void QtEventLoop::SingleShot(std::chrono::milliseconds delay, std::function<void()> call) {
  QTimer::singleShot(delay, &m_context, std::move(call));
}

}  // namespace vexmora
