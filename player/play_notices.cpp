/*
 * Keeps the waiting notices in a small ring and hands them, oldest first, to a worker thread that
 * calls the deliver function. Queue sets the event and Take resets it under the same lock, so the
 * event stays set exactly while something waits.
 */
#include "player/play_notices.h"

#include <chrono>

namespace vexmora {

namespace {

int NextSlot(int slot) { return (slot + 1) % PlayNoticeSlots; }

}  // namespace

void TPlayEvent::Queue(int kind, int64_t value) {
  std::lock_guard<std::mutex> guard(Lock);
  if (Header == Tailer || Events[Tailer].Kind != kind) {
    // Header 3 and Tailer 2 is a full ring of nine. Tailer moves to 3, meets Header, and Header
    // moves to 4, dropping the notice in slot 4.
    Tailer = NextSlot(Tailer);
    if (Tailer == Header) Header = NextSlot(Header);
  }
  Events[Tailer] = TPlayNotice{kind, value};
  Event.Set();
}

bool TPlayEvent::Take(TPlayNotice& notice) {
  std::lock_guard<std::mutex> guard(Lock);
  if (Header == Tailer) {
    Event.Reset();
    return false;
  }
  Header = NextSlot(Header);
  notice = Events[Header];
  if (Header == Tailer) Event.Reset();
  return true;
}

void TPlayEvent::Wait() {
  while (!Event.WaitFor(std::chrono::hours(1))) {
  }
}

int TPlayEvent::Count() const {
  std::lock_guard<std::mutex> guard(Lock);
  return (Tailer - Header + PlayNoticeSlots) % PlayNoticeSlots;
}

bool TEventThread::Start(std::shared_ptr<TPlayEvent> notices, TDeliver deliver,
                         std::function<void()> after) {
  return FThread.Start([notices = std::move(notices), deliver = std::move(deliver),
                        after = std::move(after)] {
    if (after) after();
    for (;;) {
      notices->Wait();
      TPlayNotice notice;
      while (notices->Take(notice)) {
        deliver(notice);
        if (notice.Kind == pnState && notice.Value == psStop) return;
      }
    }
  });
}

}  // namespace vexmora
