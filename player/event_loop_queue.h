#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace vexmora::player {

// What the player's event loop is asked to do.
enum TPlayerEventKind {
  evQuit,       // close the file and end the loop
  evAlloc,      // (re)make the surface and the picture slot's overlay
  evRefresh,    // show the next picture when it is due (the refresh timer)
  evRedisplay,  // the aspect ratio changed: reopen the surface and show again
  evResize,     // the drawing area has a new size
  evExpose,     // show the current picture again
};

struct TPlayerEvent {
  TPlayerEventKind Kind = evQuit;
  int Width = 0;
  int Height = 0;
};

// The event queue of one open file, with its refresh timer: one pending
// refresh at a time, delivered as an event when it falls due.
class TPlayerEventQueue {
 public:
  void Push(const TPlayerEvent& event);
  void ScheduleRefresh(int delayMs);
  // Waits for a queued event or the due refresh; queued events go first.
  TPlayerEvent Wait();

 private:
  using TClock = std::chrono::steady_clock;

  std::mutex FLock;
  std::condition_variable FChanged;
  std::deque<TPlayerEvent> FEvents;
  std::optional<TClock::time_point> FRefreshDue;
};

}  // namespace vexmora::player
