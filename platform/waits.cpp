#include "platform/waits.h"

namespace vexmora {

bool WaitServed(std::mutex& lock, std::condition_variable& changed, const std::function<bool()>& done,
                std::chrono::milliseconds timeout) {
  if (TMainThreadDispatcher::Instance().IsMainThread()) {
    return PumpMessagesUntil(
        [&] {
          const std::lock_guard<std::mutex> guard(lock);
          return done();
        },
        timeout, std::chrono::milliseconds(5));
  }
  std::unique_lock<std::mutex> guard(lock);
  if (timeout == WaitForever) {
    changed.wait(guard, done);
    return true;
  }
  return changed.wait_for(guard, timeout, done);
}

void TSignalEvent::Set() {
  {
    const std::lock_guard<std::mutex> guard(FLock);
    FSet = true;
  }
  FChanged.notify_all();
  TMainThreadDispatcher::Instance().Notify();
}

void TSignalEvent::Reset() {
  const std::lock_guard<std::mutex> guard(FLock);
  FSet = false;
}

bool TSignalEvent::IsSet() const {
  const std::lock_guard<std::mutex> guard(FLock);
  return FSet;
}

bool TSignalEvent::WaitFor(std::chrono::milliseconds timeout) {
  return WaitServed(FLock, FChanged, [this] { return FSet; }, timeout);
}

}  // namespace vexmora
