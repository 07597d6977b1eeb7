#pragma once

// The main thread's dispatch queue. Workers hand calls to the main thread in
// two ways:
// - `SyncCall` queues a call and blocks its caller until the main thread ran
//   it, so the call may borrow anything of the caller (the caller's stack
//   outlives it). The main thread serves these wherever it waits: in its
//   event loop, in `PumpMessagesUntil`, and while it joins a worker
//   (platform/worker_thread.h), so a worker in such a call always finishes.
// - `Post` queues a call and returns at once. The poster may be gone by the
//   time it runs, so a posted call owns everything it touches (copies, shared
//   pointers) or checks, when it runs, that what it refers to is alive (a weak
//   pointer). Posted calls run only from the main thread's event loop
//   (`RunPosted`), never inside a wait, so they may wait themselves. The loop
//   that runs them drops what is still posted when it ends (`DropPosted`):
//   nothing posted outlives the loop that was to run it.
// The dispatcher itself lives as long as the process.

#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vexmora {

using TThreadId = std::thread::id;

TThreadId CurrentThreadId();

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
  void SetMainThread(TThreadId id);

  // From the main thread: runs `call` at once. From any other thread: queues
  // it, wakes the main thread and waits until the main thread ran it.
  // An exception thrown by `call` reaches the caller.
  void SyncCall(const std::function<void()>& call);

  // Any thread: queues `call` for the main thread's event loop and returns.
  void Post(std::function<void()> call);
  // Main thread, from its event loop: runs the oldest posted call; false when
  // none was posted.
  bool RunOldestPosted();
  // Main thread, from its event loop: runs the posted calls, oldest first,
  // until none is left; returns how many ran.
  int RunPosted();
  // The event loop that was to run the posted calls ends.
  void DropPosted();

  // Any thread: wakes a main thread waiting in `WaitAndProcess` (something
  // it may be waiting for has happened).
  void Notify();

  // Main thread: runs every queued synchronous call; returns how many ran.
  int ProcessPending();

  // Main thread: waits up to `timeout` for a queued call (or a `Notify`) and
  // runs what is queued; returns how many ran.
  int WaitAndProcess(std::chrono::milliseconds timeout);

  // Main thread: serves queued calls until `done()` is true. `done` is checked
  // after every served batch and at least every `poll` interval.
  void WaitUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds poll = std::chrono::milliseconds(10));

  // Called (from the queuing thread) whenever a call was queued or posted, so
  // that an event loop can schedule `ProcessPending` (and `RunPosted`) in the
  // main thread.
  void SetWakeUpHandler(std::function<void()> handler);

  // Main thread: true while it runs a call queued by `thread` (which blocks
  // until the call returns, so the call must not wait for that thread).
  bool RunningCallOf(TThreadId thread) const;

 private:
  struct TPendingCall;

  TMainThreadDispatcher();
  std::shared_ptr<TPendingCall> TakeNext();

  TThreadId FMainThreadId;
  std::mutex FLock;
  std::condition_variable FQueued;
  std::deque<std::shared_ptr<TPendingCall>> FQueue;
  std::deque<std::function<void()>> FPosted;
  uint64_t FNotifications = 0;
  std::vector<TThreadId> FRunningCallers;  // main thread only; calls may nest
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
