#include "platform/main_thread.h"

#include <algorithm>
#include <exception>

namespace vexmora {

namespace {

// Captured during static initialisation, which runs in the process's first thread.
const TThreadId gProcessMainThread = std::this_thread::get_id();

std::mutex gPumpLock;
std::function<void()> gPumpExtension;

}  // namespace

TThreadId CurrentThreadId() { return std::this_thread::get_id(); }

struct TMainThreadDispatcher::TPendingCall {
  std::function<void()> Call;
  TThreadId Caller;
  std::exception_ptr Error;
  bool Done = false;
  std::mutex Lock;
  std::condition_variable Finished;

  void Run() {
    try {
      Call();
    } catch (...) {
      Error = std::current_exception();
    }
    std::lock_guard<std::mutex> guard(Lock);
    Done = true;
    Finished.notify_all();
  }

  void WaitDone() {
    std::unique_lock<std::mutex> guard(Lock);
    Finished.wait(guard, [this] { return Done; });
  }
};

TMainThreadDispatcher::TMainThreadDispatcher() : FMainThreadId(gProcessMainThread) {}

TMainThreadDispatcher& TMainThreadDispatcher::Instance() {
  static TMainThreadDispatcher instance;
  return instance;
}

bool TMainThreadDispatcher::IsMainThread() const {
  return std::this_thread::get_id() == FMainThreadId;
}

void TMainThreadDispatcher::SetMainThread(TThreadId id) { FMainThreadId = id; }

void TMainThreadDispatcher::SetWakeUpHandler(std::function<void()> handler) {
  std::lock_guard<std::mutex> guard(FLock);
  FWakeUp = std::move(handler);
}

void TMainThreadDispatcher::SyncCall(const std::function<void()>& call) {
  if (IsMainThread()) {
    call();
    return;
  }
  auto pending = std::make_shared<TPendingCall>();
  pending->Call = call;
  pending->Caller = std::this_thread::get_id();
  std::function<void()> wakeUp;
  {
    std::lock_guard<std::mutex> guard(FLock);
    FQueue.push_back(pending);
    wakeUp = FWakeUp;
  }
  FQueued.notify_all();
  if (wakeUp) wakeUp();
  pending->WaitDone();
  if (pending->Error) std::rethrow_exception(pending->Error);
}

void TMainThreadDispatcher::Post(std::function<void()> call) {
  std::function<void()> wakeUp;
  {
    std::lock_guard<std::mutex> guard(FLock);
    FPosted.push_back(std::move(call));
    wakeUp = FWakeUp;
  }
  if (wakeUp) wakeUp();
}

bool TMainThreadDispatcher::RunOldestPosted() {
  std::function<void()> call;
  {
    std::lock_guard<std::mutex> guard(FLock);
    if (FPosted.empty()) return false;
    call = std::move(FPosted.front());
    FPosted.pop_front();
  }
  call();
  return true;
}

int TMainThreadDispatcher::RunPosted() {
  int count = 0;
  while (RunOldestPosted()) ++count;
  return count;
}

void TMainThreadDispatcher::DropPosted() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> guard(FLock);
    dropped.swap(FPosted);
  }
}

void TMainThreadDispatcher::Notify() {
  {
    std::lock_guard<std::mutex> guard(FLock);
    ++FNotifications;
  }
  FQueued.notify_all();
}

std::shared_ptr<TMainThreadDispatcher::TPendingCall> TMainThreadDispatcher::TakeNext() {
  std::lock_guard<std::mutex> guard(FLock);
  if (FQueue.empty()) return nullptr;
  auto next = FQueue.front();
  FQueue.pop_front();
  return next;
}

int TMainThreadDispatcher::ProcessPending() {
  int count = 0;
  while (auto pending = TakeNext()) {
    FRunningCallers.push_back(pending->Caller);
    pending->Run();
    FRunningCallers.pop_back();
    ++count;
  }
  return count;
}

int TMainThreadDispatcher::WaitAndProcess(std::chrono::milliseconds timeout) {
  {
    std::unique_lock<std::mutex> guard(FLock);
    const uint64_t seen = FNotifications;
    FQueued.wait_for(guard, timeout, [this, seen] { return !FQueue.empty() || FNotifications != seen; });
  }
  return ProcessPending();
}

void TMainThreadDispatcher::WaitUntil(const std::function<bool()>& done,
                                      std::chrono::milliseconds poll) {
  ProcessPending();
  while (!done()) WaitAndProcess(poll);
}

bool TMainThreadDispatcher::RunningCallOf(TThreadId thread) const {
  return IsMainThread() &&
         std::find(FRunningCallers.begin(), FRunningCallers.end(), thread) != FRunningCallers.end();
}

void SyncCall(const std::function<void()>& call) {
  TMainThreadDispatcher::Instance().SyncCall(call);
}

void SetMessagePumpExtension(std::function<void()> pump) {
  std::lock_guard<std::mutex> guard(gPumpLock);
  gPumpExtension = std::move(pump);
}

void ProcessMessages() {
  TMainThreadDispatcher::Instance().ProcessPending();
  std::function<void()> pump;
  {
    std::lock_guard<std::mutex> guard(gPumpLock);
    pump = gPumpExtension;
  }
  if (pump) pump();
}

bool PumpMessagesUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                       std::chrono::milliseconds poll) {
  using Clock = std::chrono::steady_clock;
  auto& dispatcher = TMainThreadDispatcher::Instance();
  const bool mainThread = dispatcher.IsMainThread();
  const bool forever = timeout == WaitForever;
  const auto deadline = forever ? Clock::time_point::max() : Clock::now() + timeout;
  poll = std::max(poll, std::chrono::milliseconds(1));
  if (mainThread) ProcessMessages();
  while (!done()) {
    auto step = poll;
    if (!forever) {
      const auto now = Clock::now();
      if (now >= deadline) return false;
      step = std::min(step, std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
    }
    if (mainThread) {
      dispatcher.WaitAndProcess(step);
      ProcessMessages();
    } else {
      std::this_thread::sleep_for(step);
    }
  }
  return true;
}

}  // namespace vexmora
