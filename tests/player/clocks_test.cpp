/*
 * Checks the timing rules of playback on bare numbers, with no player running: how long a picture
 * stays, how a clock difference changes that delay, and how many bytes of sound to play to stay in
 * step. Times are in seconds. The audio function keeps a running average in a TAudioSyncState that
 * carries over from call to call, so the order of those calls matters.
 */
#include "player/clocks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vexmora::player {
namespace {

TEST(FrameDelayTest, UsesTheTimeStampStepUnlessImplausibleOrAfterASeek) {
  const struct {
    const char* Name;
    double Pts;
    bool AfterSeek;
    double Delay;
    double LastDelay;
  } cases[] = {
      {"normal step", 1.04, false, 0.04, 0.04},
      {"larger step becomes the new delay", 1.10, false, 0.10, 0.10},
      {"going back", 0.50, false, 0.05, 0.05},
      {"no step", 1.00, false, 0.05, 0.05},
      {"two seconds or more", 3.00, false, 0.05, 0.05},
      {"first picture after a seek", 1.04, true, 0.05, 0.05},
  };
  // Every case starts from stamp 1.0 and delay 0.05. Stamp 1.04 gives a step of 0.04, which is
  // used and remembered; a negative, zero or 2 s step falls back to 0.05. The last stamp is
  // updated either way.
  for (const auto& c : cases) {
    double lastPts = 1.0;
    double lastDelay = 0.05;
    EXPECT_NEAR(FrameDelay(c.Pts, c.AfterSeek, lastPts, lastDelay), c.Delay, 1e-9) << c.Name;
    EXPECT_NEAR(lastDelay, c.LastDelay, 1e-9) << c.Name;
    EXPECT_EQ(lastPts, c.Pts) << c.Name;
  }
}

TEST(SyncFrameDelayTest, LatePicturesGoAtOnceEarlyOnesWaitTwiceAsLong) {
  const struct {
    const char* Name;
    double Delay;
    double Diff;
    double Expected;
  } cases[] = {
      {"in step", 0.04, 0.0, 0.04},
      {"slightly late", 0.04, -0.03, 0.04},
      {"late by the delay", 0.04, -0.04, 0.0},
      {"three seconds behind", 0.04, -3.0, 0.0},
      {"twelve seconds behind keeps its timing", 0.04, -12.0, 0.04},
      {"early by the delay", 0.04, 0.04, 0.08},
      {"twelve seconds ahead keeps its timing", 0.04, 12.0, 0.04},
      {"tiny delays still use a 10 ms threshold", 0.002, -0.005, 0.002},
      {"tiny delays, late by 10 ms", 0.002, -0.01, 0.0},
  };
  // The threshold is the delay itself, but at least 0.01: a delay of 0.04 ignores -0.03 and drops
  // to 0 at -0.04.
  for (const auto& c : cases) EXPECT_NEAR(SyncFrameDelay(c.Delay, c.Diff), c.Expected, 1e-9) << c.Name;
}

TEST(AudioSyncTest, CorrectsOnlyAfterTwentyBuffersAndByAtMostTenPercent) {
  // log10(0.01) is -2, so this is exp(-0.1).
  const double coef = std::exp(std::log10(0.01) / 20);
  EXPECT_NEAR(coef, 0.904837, 1e-6);
  TAudioSyncState state{0, coef, 2048.0 / 44100, 0};
  const int size = 4096;  // 1024 stereo 16-bit samples
  for (int i = 0; i < AudioDiffAvgCount; ++i)
    EXPECT_EQ(AudioSyncedSize(state, size, 0.5, 4, 44100), size) << "call " << i;

  // Audio half a second ahead: as many samples as possible are repeated.
  EXPECT_EQ(AudioSyncedSize(state, size, 0.5, 4, 44100), 1126 * 4);
  // Behind: samples are dropped, by at most 10 %.
  state = TAudioSyncState{-10, coef, 2048.0 / 44100, AudioDiffAvgCount};
  // Half a second is 22050 samples, but 1024 may shrink to 90 % at most: 921.6, cut to 921.
  EXPECT_EQ(AudioSyncedSize(state, size, -0.5, 4, 44100), 921 * 4);
  // A small difference moves the size by exactly that many samples.
  state = TAudioSyncState{-1, coef, 2048.0 / 44100, AudioDiffAvgCount};
  // 0.001 s at 44100 Hz is 44.1 samples, cut to 44. The preset sum of -1 is what takes the average
  // over the threshold of about 0.046 s.
  EXPECT_EQ(AudioSyncedSize(state, size, -0.001, 4, 44100), size - 44 * 4);
}

TEST(AudioSyncTest, AnAverageBelowTheThresholdOrAHugeDifferenceChangesNothing) {
  const double coef = std::exp(std::log10(0.01) / 20);
  TAudioSyncState state{0, coef, 2048.0 / 44100, AudioDiffAvgCount};
  EXPECT_EQ(AudioSyncedSize(state, 4096, 0.01, 4, 44100), 4096) << "average too small";

  // A difference of 11 s clears both sum and count, so correction needs another full run of
  // buffers first.
  state = TAudioSyncState{5, coef, 0.01, AudioDiffAvgCount};
  EXPECT_EQ(AudioSyncedSize(state, 4096, 11.0, 4, 44100), 4096);
  EXPECT_EQ(state.count, 0) << "averaging starts afresh";
  EXPECT_EQ(state.cum, 0);
}

}  // namespace
}  // namespace vexmora::player
