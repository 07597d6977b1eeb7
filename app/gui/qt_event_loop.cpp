#include "app/gui/qt_event_loop.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>
#include <utility>

#include "platform/main_thread.h"

namespace vexmora {

QtEventLoop::QtEventLoop() {
  auto& dispatcher = TMainThreadDispatcher::Instance();
  dispatcher.SetMainThread(CurrentThreadId());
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
  TMainThreadDispatcher::Instance().DropPosted();
}

// One wake-up per call keeps the calls between the other events in the order
// they were posted. Qt's queued invocation carries only the wake-up: the call
// itself passes the dispatcher's lock, where race checkers see the hand-over
// (they cannot look into Qt's own queue).
void QtEventLoop::Post(std::function<void()> call) {
  TMainThreadDispatcher::Instance().Post(std::move(call));
  QMetaObject::invokeMethod(
      &m_context, [] { TMainThreadDispatcher::Instance().RunOldestPosted(); }, Qt::QueuedConnection);
}

void QtEventLoop::SingleShot(std::chrono::milliseconds delay, std::function<void()> call) {
  QTimer::singleShot(delay, &m_context, std::move(call));
}

}  // namespace vexmora
