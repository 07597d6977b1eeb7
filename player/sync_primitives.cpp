/*
 * Lets the main thread wait for other threads while still serving their calls. Each wait checks
 * which thread it runs on: the main thread polls through the message pump, other threads block on
 * the mutex or condition variable.
 */
#include "player/sync_primitives.h"

#include <system_error>

#include "platform/main_thread.h"

namespace vexmora::player {

namespace {

bool InMainThread() { return TMainThreadDispatcher::Instance().IsMainThread(); }

}  // namespace

bool WaitServed(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                std::chrono::milliseconds poll) {
  return PumpMessagesUntil(done, timeout, poll);
}

void WaitUntilServed(const std::function<bool()>& done, std::chrono::milliseconds poll) {
  PumpMessagesUntil(done, WaitForever, poll);
}

void TSignalEvent::Set() {
  {
    std::lock_guard<std::mutex> guard(FLock);
    FSet = true;
  }
  FChanged.notify_all();
}

void TSignalEvent::Reset() {
  std::lock_guard<std::mutex> guard(FLock);
  FSet = false;
}

bool TSignalEvent::IsSet() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FSet;
}

bool TSignalEvent::WaitFor(std::chrono::milliseconds timeout) {
  // IsSet takes FLock for each poll, so the lock is free while messages are pumped and Set can get
  // through.
  if (InMainThread()) return WaitServed([this] { return IsSet(); }, timeout, std::chrono::milliseconds(5));
  std::unique_lock<std::mutex> guard(FLock);
  return FChanged.wait_for(guard, timeout, [this] { return FSet; });
}

void TServedMutex::lock() {
  if (!InMainThread()) {
    FMutex.lock();
    return;
  }
  auto& dispatcher = TMainThreadDispatcher::Instance();
  while (!FMutex.try_lock()) dispatcher.WaitAndProcess(std::chrono::milliseconds(1));
}

bool TWorkerThread::Start(std::function<void()> body) {
  // Assigning to a std::thread that is still joinable ends the program, so an earlier run is
  // joined first.
  Join();
  // Cleared before the thread exists; done later, it could overwrite the true of a body that
  // finishes at once.
  FDone = false;
  FStarted = true;
  try {
    FThread = std::thread([this, task = std::move(body)] {
      task();
      FDone = true;
    });
  } catch (const std::system_error&) {
    FStarted = false;
    FDone = true;
    return false;
  }
  return true;
}

void TWorkerThread::Join() {
  if (!FThread.joinable()) return;
  // Once FDone is true the body has returned, so the join below waits just for the thread's exit.
  if (InMainThread()) WaitUntilServed([this] { return FDone.load(); });
  FThread.join();
}

}  // namespace vexmora::player
