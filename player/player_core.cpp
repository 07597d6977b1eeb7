#include "player/player_core.h"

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

// A pending seek is allowed to finish before the pause state changes.
void LetPendingSeekFinish(TVideoState& is) {
  if (!is.Owner.SeekEvent().WaitFor(PauseWait)) is.Owner.SeekEvent().Set();
}

}  // namespace

std::shared_ptr<TVideoState> StartStreamState(TPlayerHost& owner, const TPlayerOptions& options,
                                              const std::string& filename,
                                              const AVInputFormat* iformat, bool paused,
                                              std::shared_ptr<TPlayerEventQueue> events) {
  std::shared_ptr<TVideoState> is;
  try {
    is = std::make_shared<TVideoState>(owner, options);
  } catch (const std::bad_alloc&) {
    owner.ReportError("av_mallocz() failed.");
    return nullptr;
  }
  const int64_t now = NowMicroseconds();
  is->paused = paused;
  is->last_paused = paused;
  is->show_wanted = paused;
  is->pause_start_time = now;
  is->filename = filename.substr(0, MaxFileNameLength);
  is->iformat = iformat;
  is->events = std::move(events);
  is->events->ScheduleRefresh(FirstRefreshDelayMs);
  is->av_sync_type = options.av_sync_type;
  is->external_clock_time = now;
  TVideoState* state = is.get();
  if (!is->parse_tid.Start([state] { ReadThread(*state); })) {
    owner.ReportError("SDL_CreateThread() failed.");
    return nullptr;
  }
  return is;
}

bool WaitStreamOpened(TVideoState& is, std::chrono::milliseconds timeout) {
  const auto decided = [&is] { return is.Opened != 0; };
  const bool timedOut = !PumpMessagesUntil(decided, timeout);
  if (timedOut) is.abort_request = true;
  if (!timedOut && is.Opened == 1) return true;
  // The read thread cleans up after a failed open; wait for it to finish.
  is.parse_tid.Join();
  if (timedOut) is.Owner.ReportError(is.filename + ": could not be opened in time.");
  return false;
}

void CloseStreamState(TVideoState& is) {
  is.abort_request = true;
  is.parse_tid.Join();
  is.img_convert_ctx.reset();
}

void PauseStream(TVideoState& is) {
  LetPendingSeekFinish(is);
  TPlayerHost& owner = is.Owner;
  if (is.video_stream >= 0 && !owner.PictEvent().WaitFor(PauseWait)) owner.PictEvent().Set();
  if (is.abort_request) return;
  std::lock_guard<std::mutex> guard(is.clock_lock);
  const int64_t now = NowMicroseconds();
  is.video_current_pts = VideoClockLocked(is);
  is.video_current_pts_time = now;
  is.pause_start_time = now;
  is.paused = true;
}

void ResumeStream(TVideoState& is) {
  LetPendingSeekFinish(is);
  {
    std::lock_guard<std::mutex> guard(is.pause_lock);
    is.show_wanted = false;
  }
  std::lock_guard<std::mutex> guard(is.clock_lock);
  const int64_t now = NowMicroseconds();
  // The video clock goes on from where it stood when the pause began, and the
  // next picture is due as long after now as it was due after the pause began.
  is.video_current_pts_time = now;
  is.frame_timer += static_cast<double>(now - is.pause_start_time) / 1000000.0;
  is.paused = false;
}

void StreamSeek(TVideoState& is, int64_t pos, int64_t rel, int flags, bool fromCurrent) {
  std::lock_guard<std::mutex> guard(is.seek_lock);
  is.seek_pos = pos;
  is.seek_rel = rel;
  is.seek_flags = flags;
  is.seek_from_current = fromCurrent;
  ++is.seek_serial;
  is.Owner.SeekEvent().Reset();
  is.seek_req = true;
}

void RequestSeek(TVideoState& is, int64_t pos, int64_t rel, int flags, bool fromCurrent) {
  std::lock_guard<std::mutex> guard(is.pause_lock);
  StreamSeek(is, pos, rel, flags, fromCurrent);
  if (is.paused) is.show_wanted = true;
}

void RequestPicture(TVideoState& is) {
  std::lock_guard<std::mutex> guard(is.pause_lock);
  is.show_wanted = true;
}

void GrantPicture(TVideoState& is) {
  std::lock_guard<std::mutex> guard(is.pause_lock);
  // A seek not yet served, or served but not yet reached by the decoder,
  // still has its picture to come.
  if (!is.seek_req && is.videoq.flushes_queued() == 0) is.show_wanted = false;
}

}  // namespace vexmora::player
