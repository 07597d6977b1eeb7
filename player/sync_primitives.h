#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Waiting helpers of the player. Every wait that can happen in the main thread
// keeps serving the main thread's synchronous calls and runs the GUI's own
// events (`PumpMessagesUntil`): the player's threads log and deliver events
// through the main thread, and its display may need the GUI thread, so a main
// thread that simply blocked on one of them could wait for ever. No player
// lock is ever held across such a wait.
namespace vexmora::player {

// Blocks until `done()` or until `timeout` has passed; returns `done()`.
bool WaitServed(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                std::chrono::milliseconds poll = std::chrono::milliseconds(10));
// The same without a time limit.
void WaitUntilServed(const std::function<bool()>& done,
                     std::chrono::milliseconds poll = std::chrono::milliseconds(10));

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
class TServedMutex {
 public:
  void lock();
  void unlock() { FMutex.unlock(); }
  bool try_lock() { return FMutex.try_lock(); }

 private:
  std::mutex FMutex;
};

// A thread whose end can be awaited from the main thread without blocking it
// (the wait serves calls and GUI events).
class TWorkerThread {
 public:
  TWorkerThread() = default;
  ~TWorkerThread() { Join(); }
  TWorkerThread(const TWorkerThread&) = delete;
  TWorkerThread& operator=(const TWorkerThread&) = delete;

  // Starts `body`; false when the thread could not be created.
  bool Start(std::function<void()> body);
  // Whether the thread was started; safe to ask from any thread.
  bool Started() const { return FStarted.load(); }
  bool Finished() const { return FDone.load(); }
  void Join();

 private:
  std::thread FThread;
  std::atomic<bool> FStarted{false};
  std::atomic<bool> FDone{false};
};

}  // namespace vexmora::player
