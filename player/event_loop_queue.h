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
  evRedisplay,  // the aspect ratio or full screen changed: remake the surface, show again
  evResize,     // the drawing area has a new size: remake the surface, show again
  evExpose,     // show the current picture again
};

// How the display surface is to be sized: the caller's settings, handed to
// the event loop with each change.
struct TSurfaceSettings {
  bool FullScreen = false;
  int FullScreenWidth = 0;
  int FullScreenHeight = 0;
  int ScreenWidth = 0;
  int ScreenHeight = 0;
};

struct TPlayerEvent {
  TPlayerEventKind Kind = evQuit;
  // With evRedisplay and evResize.
  TSurfaceSettings Surface;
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
