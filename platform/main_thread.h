#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vexmora {

// Runs calls from worker threads in the main thread and blocks each caller
// until its call has run. The main thread serves the queue from whatever loop
// it runs: the Qt event loop (through the wake-up handler), a plain loop in the
// command-line front end and tests, or a wait for workers (`WaitUntil`).
class TMainThreadDispatcher {
 public:
  static TMainThreadDispatcher& Instance();

  TMainThreadDispatcher(const TMainThreadDispatcher&) = delete;
  TMainThreadDispatcher& operator=(const TMainThreadDispatcher&) = delete;

  // The thread that started the process (or the one set by `SetMainThread`).
  bool IsMainThread() const;
  void SetMainThread(std::thread::id id);

  // From the main thread: runs `call` at once. From any other thread: queues
  // it, wakes the main thread and waits until the main thread ran it.
  // An exception thrown by `call` reaches the caller.
  void SyncCall(const std::function<void()>& call);

  // Main thread: runs every queued call; returns how many ran.
  int ProcessPending();

  // Main thread: waits up to `timeout` for a queued call and runs what is
  // queued; returns how many ran.
  int WaitAndProcess(std::chrono::milliseconds timeout);

  // Main thread: serves queued calls until `done()` is true. `done` is checked
  // after every served batch and at least every `poll` interval.
  void WaitUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds poll = std::chrono::milliseconds(10));

  // Called (from the queuing thread) whenever a call was queued, so that an
  // event loop can schedule `ProcessPending` in the main thread.
  void SetWakeUpHandler(std::function<void()> handler);

  // Main thread: true while it runs a call queued by `thread` (which blocks
  // until the call returns, so the call must not wait for that thread).
  bool RunningCallOf(std::thread::id thread) const;

 private:
  struct TPendingCall;

  TMainThreadDispatcher();
  std::shared_ptr<TPendingCall> TakeNext();

  std::thread::id FMainThreadId;
  std::mutex FLock;
  std::condition_variable FQueued;
  std::deque<std::shared_ptr<TPendingCall>> FQueue;
  std::vector<std::thread::id> FRunningCallers;  // main thread only; calls may nest
  std::function<void()> FWakeUp;
};

// Runs `call` in the main thread: synchronously from another thread, at once
// from the main thread itself.
void SyncCall(const std::function<void()>& call);

// Serves everything waiting for the main thread, then returns. A GUI installs
// its own event processing with `SetMessagePumpExtension`.
void ProcessMessages();
void SetMessagePumpExtension(std::function<void()> pump);

// No time limit for `PumpMessagesUntil`.
inline constexpr std::chrono::milliseconds WaitForever = std::chrono::milliseconds::max();

// Waits until `done()` or until `timeout` has passed; returns `done()`. In the
// main thread the wait keeps the program responsive: queued calls are served
// as they come and the message pump (the GUI's own events) runs at least every
// `poll`. Elsewhere it simply checks every `poll`. The caller must hold no lock
// that a served call or a GUI event could need.
bool PumpMessagesUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                       std::chrono::milliseconds poll = std::chrono::milliseconds(10));

}  // namespace vexmora
