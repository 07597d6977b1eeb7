#pragma once

// The program's threads. Every thread besides the main one is a
// `TWorkerThread`; a worker that needs the main thread reaches it through the
// main-thread dispatcher (platform/main_thread.h), and waiting for a worker
// from the main thread keeps serving that dispatcher, so a worker blocked in
// a synchronous call on the main thread can always finish.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/main_thread.h"
#include "platform/work_queue.h"

namespace vexmora {

// Processors this process may run on (at least one).
int ProcessorCount();

class TWorkerThread {
 public:
  TWorkerThread() = default;
  // Starts `body` at once; throws std::system_error when the system gives no
  // thread.
  explicit TWorkerThread(std::function<void()> body);
  // The owner must first make the body return (for instance by closing the
  // queue it reads); then this waits for it like `Join`.
  ~TWorkerThread() { Join(); }
  TWorkerThread(const TWorkerThread&) = delete;
  TWorkerThread& operator=(const TWorkerThread&) = delete;

  // Starts `body` after the previous one ended (it is joined first); false
  // when the system gives no thread, with the reason in `error`.
  bool Start(std::function<void()> body, std::error_code* error = nullptr);
  // Safe to ask from any thread. Started: a body was started (stays true);
  // Finished: the last body returned; Joinable: started and not joined yet.
  bool Started() const { return FStarted.load(); }
  bool Finished() const { return FDone.load(); }
  bool Joinable() const { return FJoinable.load(); }
  // The running (or last) body's thread; none before the first start.
  TThreadId Id() const;
  // True in the worker itself.
  bool IsCurrent() const { return Id() == CurrentThreadId(); }
  // Waits until the body returned. In the main thread the wait serves the
  // main-thread dispatcher and the GUI's events; called in the worker itself
  // it returns at once (a thread cannot wait for itself; its owner joins it).
  void Join();

 private:
  void Launch(std::function<void()> body);

  std::thread FThread;
  mutable std::mutex FIdLock;
  TThreadId FId;
  std::atomic<bool> FStarted{false};
  std::atomic<bool> FDone{false};
  std::atomic<bool> FJoinable{false};
};

// Runs the calls handed to it one after another, in order, in a worker of its
// own, started with the first call. A call must own what it touches or know
// it outlives the worker: the destructor runs what is queued, then ends.
class TSerialWorker {
 public:
  TSerialWorker() = default;
  ~TSerialWorker();
  TSerialWorker(const TSerialWorker&) = delete;
  TSerialWorker& operator=(const TSerialWorker&) = delete;

  // False when no thread could be had: the call was not taken.
  bool Post(std::function<void()> call);
  // Waits until every call posted so far has run (serving the main thread
  // when called there). In a call of this worker, or in the main thread while
  // it serves a synchronous call of this worker, it returns at once: the
  // worker cannot wait for itself.
  void WaitIdle();
  bool IsCurrent() const { return FThread.IsCurrent(); }

 private:
  void Run();
  bool CalledForWorker() const;

  std::mutex FLock;  // guards the two counts and the start
  std::condition_variable FRan;
  uint64_t FPosted = 0;
  uint64_t FDone = 0;
  TWorkQueue<std::function<void()>> FCalls;
  TWorkerThread FThread;  // last: it ends first
};

}  // namespace vexmora
