#include "player/refresh.h"

#include "player/clocks.h"
#include "player/player_host.h"
#include "player/subtitles.h"
#include "player/video_state.h"

namespace vexmora::player {

namespace {

// Refresh intervals (ms) while no picture waits, for audio only, and for
// neither.
constexpr int PictureWaitInterval = 1;
constexpr int AudioOnlyInterval = 40;
constexpr int IdleInterval = 100;

bool PictureQueued(TVideoState& is) {
  std::lock_guard<std::mutex> guard(is.pictq_mutex);
  return is.pictq_size > 0;
}

void FreeSlot(TVideoState& is) {
  std::lock_guard<std::mutex> guard(is.pictq_mutex);
  is.pictq_rindex = (is.pictq_rindex + 1) % VideoPictureQueueSize;
  --is.pictq_size;
  is.pictq_cond.notify_all();
}

// Puts the queued picture's time on the video clock; returns the picture's
// time and whether it is the first after a seek.
double TakeQueuedTime(TVideoState& is, bool& afterSeek) {
  TVideoPicture& vp = is.pictq[is.pictq_rindex];
  double pts;
  {
    std::lock_guard<TServedMutex> guard(vp.bmp_lock);
    pts = vp.pts;
    afterSeek = vp.after_seek;
  }
  std::lock_guard<std::mutex> guard(is.clock_lock);
  is.video_current_pts = pts;
  is.video_current_pts_time = NowMicroseconds();
  return pts;
}

// A picture shown while paused (a step, a seek, the first picture) is shown
// now, and playback will go on from now: the frame timer and the start of the
// pause move here, so that stepping never pushes the timer into the future.
void ShownWhilePaused(TVideoState& is, double pts) {
  std::lock_guard<std::mutex> guard(is.clock_lock);
  const int64_t now = NowMicroseconds();
  is.frame_last_pts = pts;
  is.frame_timer = static_cast<double>(now) / 1000000.0;
  is.pause_start_time = now;
}

}  // namespace

void VideoRefresh(TVideoState& is, TShownPicture& shown, TDrawWork& work) {
  if (is.video_st != nullptr) {
    if (PictureQueued(is)) {
      bool afterSeek = false;
      const double pts = TakeQueuedTime(is, afterSeek);
      if (is.paused) {
        ShownWhilePaused(is, pts);
        is.events->ScheduleRefresh(PictureWaitInterval);
      } else {
        const double delay = ComputeTargetDelay(is, pts, afterSeek);
        is.events->ScheduleRefresh(static_cast<int>(delay * 1000 + 0.5));
      }
      DropEndedSubtitles(is, pts);
      PreparePicture(is, shown, work);
      FreeSlot(is);
      is.picture_shown = true;
    } else {
      is.events->ScheduleRefresh(PictureWaitInterval);
    }
  } else if (is.audio_st != nullptr) {
    is.events->ScheduleRefresh(AudioOnlyInterval);
    PrepareRedisplay(is, shown, work);
  } else {
    is.events->ScheduleRefresh(IdleInterval);
  }
}

}  // namespace vexmora::player
