#include "app/core/plain_event_loop.h"

#include <algorithm>
#include <utility>

#include "platform/main_thread.h"

namespace vexmora {

TPlainEventLoop::TPlainEventLoop() { TMainThreadDispatcher::Instance().SetWakeUpHandler([this] { Wake(); }); }

// Posted calls go with the loop that was to run them.
TPlainEventLoop::~TPlainEventLoop() {
  auto& dispatcher = TMainThreadDispatcher::Instance();
  dispatcher.SetWakeUpHandler(nullptr);
  dispatcher.DropPosted();
}

void TPlainEventLoop::Wake() {
  {
    std::lock_guard<std::mutex> guard(FLock);
    FWakeUp = true;
  }
  FWoken.notify_all();
}

// The dispatcher wakes the loop through its wake-up handler.
void TPlainEventLoop::Post(std::function<void()> call) { TMainThreadDispatcher::Instance().Post(std::move(call)); }

void TPlainEventLoop::SingleShot(std::chrono::milliseconds delay, std::function<void()> call) {
  FTimers.push_back({TClock::now() + delay, std::move(call)});
}

bool TPlainEventLoop::RunDueTimers() {
  // Earliest first; a timer armed by a handler waits for the next pass.
  std::stable_sort(FTimers.begin(), FTimers.end(),
                   [](const TTimer& a, const TTimer& b) { return a.Due < b.Due; });
  const TClock::time_point now = TClock::now();
  std::vector<std::function<void()>> due;
  while (!FTimers.empty() && FTimers.front().Due <= now) {
    due.push_back(std::move(FTimers.front().Call));
    FTimers.erase(FTimers.begin());
  }
  for (auto& call : due) call();
  return !due.empty();
}

void TPlainEventLoop::ProcessOnce(std::chrono::milliseconds maxWait) {
  auto& dispatcher = TMainThreadDispatcher::Instance();
  {
    std::lock_guard<std::mutex> guard(FLock);
    FWakeUp = false;  // whatever woke us is served in this pass
  }
  bool worked = dispatcher.ProcessPending() > 0;
  worked = dispatcher.RunPosted() > 0 || worked;
  worked = RunDueTimers() || worked;
  if (worked) return;
  auto wait = maxWait;
  if (!FTimers.empty()) {
    const auto untilDue = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::min_element(FTimers.begin(), FTimers.end(),
                         [](const TTimer& a, const TTimer& b) { return a.Due < b.Due; })
            ->Due -
        TClock::now());
    wait = std::clamp(untilDue, std::chrono::milliseconds(0), maxWait);
  }
  {
    std::unique_lock<std::mutex> guard(FLock);
    FWoken.wait_for(guard, wait, [this] { return FWakeUp; });
    FWakeUp = false;
  }
  dispatcher.ProcessPending();
}

void TPlainEventLoop::RunUntil(const std::function<bool()>& done) {
  while (!done()) ProcessOnce();
}

}  // namespace vexmora
