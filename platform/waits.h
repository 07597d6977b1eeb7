#pragma once

// Waiting for another thread. Every wait here that can happen in the main
// thread keeps serving the main thread's synchronous calls and runs the GUI's
// own events (`PumpMessagesUntil`): workers log and deliver events through
// the main thread, so a main thread that simply blocked on one of them could
// wait for ever. No lock is held across such a wait.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "platform/main_thread.h"

namespace vexmora {

// Waits until `done()`, checked under `lock`, or until `timeout` has passed;
// returns `done()`. Threads that change what `done` reads do it under `lock`
// and then notify `changed`. In the main thread the wait serves calls and
// polls; elsewhere it sleeps on `changed`.
bool WaitServed(std::mutex& lock, std::condition_variable& changed, const std::function<bool()>& done,
                std::chrono::milliseconds timeout = WaitForever);

// A manual-reset event.
class TSignalEvent {
 public:
  explicit TSignalEvent(bool signalled) : FSet(signalled) {}
  TSignalEvent(const TSignalEvent&) = delete;
  TSignalEvent& operator=(const TSignalEvent&) = delete;

  void Set();
  void Reset();
  bool IsSet() const;
  // True when the event was or became set within `timeout`.
  bool WaitFor(std::chrono::milliseconds timeout);

 private:
  mutable std::mutex FLock;
  std::condition_variable FChanged;
  bool FSet;
};

// A mutex that the main thread acquires while serving queued calls (a holder
// may be waiting for the main thread). The main thread holds it only briefly
// and never waits for anything while holding it.
template <typename TMutex>
class TServedLock {
 public:
  void lock() {
    auto& dispatcher = TMainThreadDispatcher::Instance();
    if (!dispatcher.IsMainThread()) {
      FMutex.lock();
      return;
    }
    while (!FMutex.try_lock()) dispatcher.WaitAndProcess(std::chrono::milliseconds(1));
  }
  void unlock() { FMutex.unlock(); }
  bool try_lock() { return FMutex.try_lock(); }

 private:
  TMutex FMutex;
};

using TServedMutex = TServedLock<std::mutex>;
using TServedRecursiveMutex = TServedLock<std::recursive_mutex>;

}  // namespace vexmora
