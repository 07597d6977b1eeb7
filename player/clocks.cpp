/*
 * Reads the playback clocks and turns their differences into corrections. The audio, video and
 * external clocks each extrapolate from stored values, and the chosen sync type picks one as
 * master. For video, ComputeTargetDelay compares a picture's time with the master and schedules it
 * on a running frame timer. For audio, AudioSyncedSize averages the drift and resizes a buffer
 * within limits. The Locked functions expect clock_lock to be held.
 */
#include "player/clocks.h"

#include <algorithm>
#include <cmath>

#include "medialib/ffmpeg.h"
#include "player/video_state.h"

namespace vexmora::player {

// Counts from an unspecified start, so differences between two readings are what matters.
int64_t NowMicroseconds() { return av_gettime_relative(); }

double NowSeconds() { return static_cast<double>(NowMicroseconds()) / 1000000.0; }

double AudioClockLocked(const TVideoState& is) {
  const int bytesPerSecond = is.audio_freq * 2 * is.audio_channels;
  double pts = is.audio_clock;
  // audio_clock is the end of the decoded data, so the unplayed rest is taken off: 9600 bytes at
  // 192000 per second are 0.05 seconds. The subtraction is unsigned and relies on the index not
  // passing the size, which AudioCallback keeps. The check avoids dividing by zero before the
  // audio format is set.
  if (bytesPerSecond > 0)
    pts -= static_cast<double>(is.audio_buf_size - is.audio_buf_index) / bytesPerSecond;
  return pts;
}

double VideoClockLocked(const TVideoState& is) {
  // While paused the clock stands at the current picture; otherwise the time since that picture is
  // added.
  if (is.paused) return is.video_current_pts;
  return is.video_current_pts +
         static_cast<double>(NowMicroseconds() - is.video_current_pts_time) / 1000000.0;
}

double ExternalClockLocked(const TVideoState& is) {
  return is.external_clock + static_cast<double>(NowMicroseconds() - is.external_clock_time) / 1000000.0;
}

double MasterClockLocked(const TVideoState& is) {
  switch (is.av_sync_type) {
    case AV_SYNC_VIDEO_MASTER:
      // A master whose stream is missing is replaced by the other stream's clock.
      return is.video_st != nullptr ? VideoClockLocked(is) : AudioClockLocked(is);
    case AV_SYNC_AUDIO_MASTER:
      return is.audio_st != nullptr ? AudioClockLocked(is) : VideoClockLocked(is);
    case AV_SYNC_EXTERNAL_CLOCK:
      break;
  }
  return ExternalClockLocked(is);
}

double GetAudioClock(const TVideoState& is) {
  // std::mutex is not recursive, so code already holding clock_lock must call the Locked variant
  // instead.
  std::lock_guard<std::mutex> guard(is.clock_lock);
  return AudioClockLocked(is);
}

double GetVideoClock(const TVideoState& is) {
  std::lock_guard<std::mutex> guard(is.clock_lock);
  return VideoClockLocked(is);
}

double GetExternalClock(const TVideoState& is) {
  std::lock_guard<std::mutex> guard(is.clock_lock);
  return ExternalClockLocked(is);
}

double GetMasterClock(const TVideoState& is) {
  std::lock_guard<std::mutex> guard(is.clock_lock);
  return MasterClockLocked(is);
}

double FrameDelay(double pts, bool afterSeek, double& frame_last_pts, double& frame_last_delay) {
  double delay = pts - frame_last_pts;
  // After pictures at 5.00 and 5.04 the delay is 0.04. A jump to 65.00 would give 59.96, so 0.04
  // is used again. The new pts is remembered either way, and the next difference starts from it.
  if (delay <= 0 || delay >= 2.0 || afterSeek)
    delay = frame_last_delay;
  else
    frame_last_delay = delay;
  frame_last_pts = pts;
  return delay;
}

double SyncFrameDelay(double delay, double diff) {
  if (std::fabs(diff) >= NoSyncThreshold) return delay;
  // With a delay of 0.04, a picture 0.05 late gets 0, one 0.05 early gets 0.08, and one 0.02 off
  // keeps 0.04.
  const double threshold = std::max(delay, MinFrameDelay);
  if (diff <= -threshold) return 0;
  if (diff >= threshold) return 2 * delay;
  return delay;
}

double ComputeTargetDelay(TVideoState& is, double pts, bool afterSeek) {
  std::lock_guard<std::mutex> guard(is.clock_lock);
  double delay = FrameDelay(pts, afterSeek, is.frame_last_pts, is.frame_last_delay);
  const bool syncToMaster = (is.av_sync_type == AV_SYNC_AUDIO_MASTER && is.audio_st != nullptr) ||
                            is.av_sync_type == AV_SYNC_EXTERNAL_CLOCK;
  if (syncToMaster) delay = SyncFrameDelay(delay, pts - MasterClockLocked(is));
  // The timer adds up the planned delays rather than the real waits, so time lost on one picture
  // shortens the wait for the next. A timer at 100.04 read at 100.01 leaves 0.03 seconds.
  is.frame_timer += delay;
  return std::max(is.frame_timer - NowSeconds(), MinFrameDelay);
}

int AudioSyncedSize(TAudioSyncState& state, int size, double diff, int frameBytes, int sampleRate) {
  if (std::fabs(diff) >= NoSyncThreshold) {
    // Too far apart to be a drift: start averaging afresh.
    state.count = 0;
    state.cum = 0;
    return size;
  }
  // Older differences fade by coef on each call. Multiplying by 1 - coef below turns the sum into
  // an average: with coef 0.9 and a steady 0.1, the sum nears 1.0 and the average 0.1.
  state.cum = diff + state.coef * state.cum;
  if (state.count < AudioDiffAvgCount) {
    ++state.count;
    return size;
  }
  const double average = state.cum * (1.0 - state.coef);
  if (std::fabs(average) < state.threshold) return size;
  // Audio that is ahead gets more samples and so takes longer to play. At 48000 Hz with 4-byte
  // samples, 0.001 seconds ahead turns 4096 bytes into 4288.
  int wanted = size + static_cast<int>(std::lround(diff * sampleRate)) * frameBytes;
  const int frames = size / frameBytes;
  // The limits are rounded down to whole samples of all channels. For 4096 bytes they are 3684 and
  // 4504, so 0.01 seconds ahead, which asks for 6016, gets 4504.
  const int minSize = frames * (100 - SampleCorrectionPercentMax) / 100 * frameBytes;
  const int maxSize = frames * (100 + SampleCorrectionPercentMax) / 100 * frameBytes;
  return std::clamp(wanted, minSize, maxSize);
}

}  // namespace vexmora::player
