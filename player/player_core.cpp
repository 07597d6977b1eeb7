#include "player/player_core.h"

#include <chrono>
#include <new>

#include "player/clocks.h"
#include "player/player_host.h"
#include "player/read_thread.h"

namespace vexmora::player {

namespace {

using std::chrono::milliseconds;

// Longest wait of a pause for a pending seek or for the next picture.
constexpr milliseconds PauseWait{250};
constexpr int FirstRefreshDelayMs = 40;
constexpr size_t MaxFileNameLength = 1024;

}  // namespace

std::shared_ptr<TVideoState> OpenStreamState(TPlayerHost& owner, const std::string& filename,
                                             const AVInputFormat* iformat, bool paused,
                                             std::shared_ptr<TPlayerEventQueue> events) {
  std::shared_ptr<TVideoState> is;
  try {
    is = std::make_shared<TVideoState>(owner);
  } catch (const std::bad_alloc&) {
    owner.ReportError("av_mallocz() failed.");
    return nullptr;
  }
  const int64_t now = NowMicroseconds();
  is->paused = paused;
  is->last_paused = paused;
  is->first_picture = paused;
  is->pause_start_time = now;
  is->filename = filename.substr(0, MaxFileNameLength);
  is->iformat = iformat;
  is->events = std::move(events);
  is->events->ScheduleRefresh(FirstRefreshDelayMs);
  is->av_sync_type = owner.Options().av_sync_type;
  is->external_clock_time = now;
  TVideoState* state = is.get();
  if (!is->parse_tid.Start([state] { ReadThread(*state); })) {
    owner.ReportError("SDL_CreateThread() failed.");
    return nullptr;
  }
  WaitUntilServed([state] { return state->Opened != 0; });
  if (is->Opened == 1) return is;
  // The read thread cleans up after a failed open; wait for it to finish.
  is->parse_tid.Join();
  return nullptr;
}

void CloseStreamState(TVideoState& is) {
  is.abort_request = true;
  is.parse_tid.Join();
  is.img_convert_ctx.reset();
}

void ToggleStreamPause(TVideoState& is) {
  TPlayerHost& owner = is.Owner;
  if (!owner.SeekEvent().WaitFor(PauseWait)) owner.SeekEvent().Set();
  if (is.paused) {
    std::lock_guard<std::mutex> guard(is.clock_lock);
    const int64_t now = NowMicroseconds();
    // The video clock went on from where it stood when the pause began.
    is.video_current_pts_time = now;
    is.frame_timer += static_cast<double>(now - is.pause_start_time) / 1000000.0;
    is.paused = false;
    return;
  }
  if (is.video_st != nullptr && !owner.PictEvent().WaitFor(PauseWait)) owner.PictEvent().Set();
  if (is.abort_request) return;
  std::lock_guard<std::mutex> guard(is.clock_lock);
  const int64_t now = NowMicroseconds();
  is.video_current_pts = VideoClockLocked(is);
  is.video_current_pts_time = now;
  is.pause_start_time = now;
  is.paused = true;
}

void StreamSeek(TVideoState& is, int64_t pos, int64_t rel, int flags) {
  std::lock_guard<std::mutex> guard(is.seek_lock);
  if (is.seek_req) return;
  is.seek_pos = pos;
  is.seek_rel = rel;
  is.seek_flags = flags;
  is.Owner.SeekEvent().Reset();
  is.seek_req = true;
}

}  // namespace vexmora::player
