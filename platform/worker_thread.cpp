#include "platform/worker_thread.h"

#include "platform/waits.h"

#include <algorithm>
#include <system_error>
#include <utility>


namespace vexmora {

int ProcessorCount() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

TWorkerThread::TWorkerThread(std::function<void()> body) { Launch(std::move(body)); }

void TWorkerThread::Launch(std::function<void()> body) {
  Join();
  FDone = false;
  FStarted = true;
  try {
    FThread = std::thread([this, task = std::move(body)] {
      {
        const std::lock_guard<std::mutex> guard(FIdLock);
        FId = CurrentThreadId();
      }
      task();
      FDone = true;
      TMainThreadDispatcher::Instance().Notify();
    });
  } catch (const std::system_error&) {
    FStarted = false;
    FDone = true;
    throw;
  }
  FJoinable = true;
  const std::lock_guard<std::mutex> guard(FIdLock);
  FId = FThread.get_id();
}

bool TWorkerThread::Start(std::function<void()> body, std::error_code* error) {
  try {
    Launch(std::move(body));
  } catch (const std::system_error& failure) {
    if (error != nullptr) *error = failure.code();
    return false;
  }
  return true;
}

TThreadId TWorkerThread::Id() const {
  const std::lock_guard<std::mutex> guard(FIdLock);
  return FId;
}

void TWorkerThread::Join() {
  if (!FThread.joinable() || IsCurrent()) return;
  if (TMainThreadDispatcher::Instance().IsMainThread()) PumpMessagesUntil([this] { return FDone.load(); }, WaitForever);
  FThread.join();
  FJoinable = false;
}

TSerialWorker::~TSerialWorker() {
  {
    const std::lock_guard<std::mutex> guard(FLock);
    if (!FThread.Started()) return;
  }
  FCalls.Push(nullptr);  // the end, after everything queued
  FThread.Join();
}

bool TSerialWorker::Post(std::function<void()> call) {
  {
    const std::lock_guard<std::mutex> guard(FLock);
    if (!FThread.Started() && !FThread.Start([this] { Run(); })) return false;
    ++FPosted;
  }
  FCalls.Push(std::move(call));
  return true;
}

void TSerialWorker::Run() {
  while (std::optional<std::function<void()>> call = FCalls.Pop()) {
    if (!*call) return;
    (*call)();
    {
      const std::lock_guard<std::mutex> guard(FLock);
      ++FDone;
    }
    FRan.notify_all();
    TMainThreadDispatcher::Instance().Notify();
  }
}

bool TSerialWorker::CalledForWorker() const {
  return FThread.IsCurrent() || TMainThreadDispatcher::Instance().RunningCallOf(FThread.Id());
}

void TSerialWorker::WaitIdle() {
  if (!FThread.Started() || CalledForWorker()) return;
  WaitServed(FLock, FRan, [this] { return FDone == FPosted; });
}

}  // namespace vexmora
