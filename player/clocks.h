#pragma once

#include <cstdint>

namespace vexmora::player {

struct TVideoState;

// Beyond this difference (seconds) the clocks are not synchronised at all.
inline constexpr double NoSyncThreshold = 10.0;
// Smallest delay before a picture is shown (seconds).
inline constexpr double MinFrameDelay = 0.01;
// Audio buffers handed to the device before audio sync starts correcting.
inline constexpr int AudioDiffAvgCount = 20;
// Audio sync changes a buffer by at most this percentage.
inline constexpr int SampleCorrectionPercentMax = 10;

// Wall clock in microseconds and seconds.
int64_t NowMicroseconds();
double NowSeconds();

// Clock readings in seconds. Each takes the state's clock lock.
double GetAudioClock(const TVideoState& is);
double GetVideoClock(const TVideoState& is);
double GetExternalClock(const TVideoState& is);
double GetMasterClock(const TVideoState& is);

// The same, for a caller that holds the clock lock.
double AudioClockLocked(const TVideoState& is);
double VideoClockLocked(const TVideoState& is);
double ExternalClockLocked(const TVideoState& is);
double MasterClockLocked(const TVideoState& is);

// Step 1 of the target delay: the time from the previous picture to this one,
// or the previous delay when that is implausible or the picture follows a seek.
double FrameDelay(double pts, bool afterSeek, double& frame_last_pts, double& frame_last_delay);

// Step 2: corrects the delay by the picture's distance from the master clock
// (`diff` = pts - master): a picture late by at least the delay is shown at
// once, one early by that much waits twice as long; beyond the no-sync
// threshold nothing is corrected.
double SyncFrameDelay(double delay, double diff);

// The whole rule: seconds until the picture with `pts` is to be shown; moves
// the frame timer on.
double ComputeTargetDelay(TVideoState& is, double pts, bool afterSeek);

// The averaging of audio sync (video or external master).
struct TAudioSyncState {
  double cum = 0;
  double coef = 0;
  double threshold = 0;
  int count = 0;
};

// Returns the wanted size in bytes of a buffer of `size` bytes when audio is
// `diff` seconds ahead of the master clock; `frameBytes` is one sample of all
// channels.
int AudioSyncedSize(TAudioSyncState& state, int size, double diff, int frameBytes, int sampleRate);

}  // namespace vexmora::player
