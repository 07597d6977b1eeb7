/*
 * Merges queued events and a single timed refresh into one blocking `Wait`, with one lock guarding
 * both.
 */
#include "player/event_loop_queue.h"

namespace vexmora::player {

void TPlayerEventQueue::Push(const TPlayerEvent& event) {
  {
    std::lock_guard<std::mutex> guard(FLock);
    FEvents.push_back(event);
  }
  FChanged.notify_all();
}

void TPlayerEventQueue::ScheduleRefresh(int delayMs) {
  {
    std::lock_guard<std::mutex> guard(FLock);
    // Replaces a refresh still pending: 40 ms followed by 10 ms leaves only the later call's.
    FRefreshDue = TClock::now() + std::chrono::milliseconds(delayMs);
  }
  FChanged.notify_all();
}

TPlayerEvent TPlayerEventQueue::Wait() {
  std::unique_lock<std::mutex> guard(FLock);
  for (;;) {
    if (!FEvents.empty()) {
      const TPlayerEvent event = FEvents.front();
      FEvents.pop_front();
      return event;
    }
    if (FRefreshDue) {
      if (TClock::now() >= *FRefreshDue) {
        FRefreshDue.reset();
        return TPlayerEvent{evRefresh, {}};
      }
      // An early wake-up only repeats the checks, so a pushed event overtakes the refresh.
      FChanged.wait_until(guard, *FRefreshDue);
    } else {
      FChanged.wait(guard);
    }
  }
}

}  // namespace vexmora::player
