// Pausing, stepping and seeking as a user of the preview drives them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numeric>
#include <vector>

#include "player/custom_player.h"
#include "tests/player/player_fixture.h"

namespace vexmora {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using test::TFlvFixture;
using test::TFlvParams;
using test::WaitFor;

// Adds helpers for counting and timing the pictures that reach the sink. Time stamps are in
// microseconds, so one frame at 25 fps is 40000.
class PlayerControlTest : public test::PlayerFixture {
 protected:
  // 160x120 at 25 fps with a key frame every `gop` frames.
  std::string SmallFlv(double seconds, int gop) {
    TFlvParams params;
    params.Width = 160;
    params.Height = 120;
    params.GopSize = gop;
    params.DurationSeconds = seconds;
    return test::WriteFlv(params, FDir.File("small.flv"));
  }
  int64_t LastShown() const {
    const auto pictures = FSink.Pictures();
    return pictures.empty() ? -1 : pictures.back().PTS;
  }
  size_t ShownCount() const { return FSink.Pictures().size(); }
  // A condition that never holds makes WaitFor use up the whole time. Unlike a plain sleep, it
  // keeps serving synchronous calls to the main thread, which the player's threads may be waiting
  // for.
  void Idle(milliseconds time) { WaitFor([] { return false; }, time); }
};

TEST_F(PlayerControlTest, AfterABurstOfPausedSeeksThePictureIsTheOneAtTheLastTarget) {
  // Key frames every 0.4 s: a seek shows the key frame at or before its target.
  ASSERT_TRUE(FPlayer.Open(SmallFlv(4.0, 10), &FSink, true)) << FPlayer.LastErrMsg();
  const int64_t first = LastShown();
  ASSERT_GE(first, 0);
  // Integer division rounds down to the key frame grid, counted from the first picture. If that is
  // at 0, target 2500000 gives 6 * 400000 = 2400000.
  const auto keyFrameBefore = [first](int64_t target) {
    return first + (target - first) / 400000 * 400000;
  };
  const int64_t targets[] = {3200000, 600000, 2900000, 1300000, 3500000, 200000, 1900000, 2500000};
  for (const int interval : {15, 60, 150}) {
    for (const int64_t target : targets) {
      FPlayer.Seek(target);
      Idle(milliseconds(interval));
    }
    const int64_t expected = keyFrameBefore(targets[std::size(targets) - 1]);
    int64_t current = -1;
    // Sink and player must agree: one tells which picture was handed out last, the other which one
    // the player holds as current.
    EXPECT_TRUE(WaitFor([&] {
      FPlayer.CurrentFrame(current);
      return LastShown() == expected && current == expected;
    })) << "every " << interval << " ms: " << ShownTimes();
    // And it stays there: no picture from an earlier seek follows.
    Idle(milliseconds(300));
    EXPECT_EQ(LastShown(), expected) << "every " << interval << " ms: " << ShownTimes();
    EXPECT_TRUE(FPlayer.Paused());
    // Move away for the next burst.
    FPlayer.Seek(int64_t{0});
    // Each burst ends at the same target, so without going back to the first picture the next
    // round could pass on the old one.
    WaitFor([&] { return LastShown() == first; });
  }
}

TEST_F(PlayerControlTest, AnAudioOnlyFileStaysPausedAfterSeeksAndSteps) {
  const std::string path = test::WriteFlvFixture(TFlvFixture::AudioOnlyMp3Mono22k, FDir.Path());
  ASSERT_TRUE(FPlayer.Open(path, &FSink, true)) << FPlayer.LastErrMsg();
  ASSERT_TRUE(WaitFor([&] { return FEvents.Saw(psPlay); }));

  FPlayer.Seek(int64_t{1000000});
  ASSERT_TRUE(WaitFor([&] {
    const auto positions = FEvents.Positions();
    return !positions.empty() && std::llabs(positions.back() - 1000000) < 60000;
  })) << "the position follows the seek";
  // Read once the seek has taken effect, as the baseline for the checks after the wait, the step
  // and the resume.
  const double clock = FPlayer.AudioClock();
  Idle(milliseconds(300));
  EXPECT_TRUE(FPlayer.Paused());
  EXPECT_NEAR(FPlayer.AudioClock(), clock, 0.001) << "the sound does not play on";

  // With no video there is no picture to step to. The state still becomes psStep, but the sound
  // must stay where it is.
  FPlayer.StepToNextFrame();
  Idle(milliseconds(300));
  EXPECT_TRUE(FPlayer.Paused());
  EXPECT_NEAR(FPlayer.AudioClock(), clock, 0.001);
  ASSERT_TRUE(WaitFor([&] { return FEvents.Saw(psStep); }));
  EXPECT_EQ(FPlayer.PlayState(), psStep);
  EXPECT_FALSE(FEvents.Saw(psResume));

  // Resuming plays on from where the seek went.
  FPlayer.Resume();
  ASSERT_TRUE(WaitFor([&] { return FPlayer.AudioClock() > clock + 0.2; }));
  EXPECT_FALSE(FPlayer.Paused());
}

TEST_F(PlayerControlTest, StepAndResumeTakeNoLongerAfterAHundredSteps) {
  // 5 s at 25 fps are 125 frames, enough for 100 steps with some left for resuming.
  ASSERT_TRUE(FPlayer.Open(SmallFlv(5.0, 25), &FSink, true)) << FPlayer.LastErrMsg();
  std::vector<double> latencies;
  for (int i = 0; i < 100; ++i) {
    // Count and time are read before the step, so a picture that comes at once is still noticed.
    const size_t before = ShownCount();
    const int64_t previous = LastShown();
    const auto start = Clock::now();
    FPlayer.StepToNextFrame();
    ASSERT_TRUE(WaitFor([&] { return ShownCount() > before; })) << "step " << i;
    latencies.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    // One frame per step, and nothing more.
    Idle(milliseconds(5));
    ASSERT_EQ(ShownCount(), before + 1) << "step " << i;
    // 40000 is one frame: a step may neither skip a picture nor repeat one.
    ASSERT_NEAR(static_cast<double>(LastShown() - previous), 40000.0, 1000.0) << "step " << i;
  }
  const auto mean = [](auto from, auto to) {
    return std::accumulate(from, to, 0.0) / static_cast<double>(std::distance(from, to));
  };
  // Averages of ten even out single slow steps. A delay that grows with each step would show as a
  // gap between the two, for which 0.1 s is allowed.
  const double early = mean(latencies.begin(), latencies.begin() + 10);
  const double late = mean(latencies.end() - 10, latencies.end());
  EXPECT_LT(late, early + 0.1) << "first steps " << early << " s, last steps " << late << " s";

  const size_t before = ShownCount();
  const auto start = Clock::now();
  FPlayer.Resume();
  ASSERT_TRUE(WaitFor([&] { return ShownCount() > before; }));
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 0.5)
      << "the first picture after resuming";
}

TEST_F(PlayerControlTest, TheEndIsReportedAgainAfterSeekingBack) {
  ASSERT_TRUE(FPlayer.Open(Flv(1.0), &FSink)) << FPlayer.LastErrMsg();
  ASSERT_TRUE(WaitFor([&] { return FEvents.Saw(psEnd); }));
  FPlayer.Seek(int64_t{0});
  ASSERT_TRUE(WaitFor([&] { return FEvents.Count(psEnd) == 2; })) << "second end";
  EXPECT_EQ(FEvents.Count(psEnd), 2);
}

TEST_F(PlayerControlTest, CurrentFrameIsThePictureOnScreen) {
  ASSERT_TRUE(FPlayer.Open(Flv(2.0), &FSink)) << FPlayer.LastErrMsg();
  ASSERT_TRUE(WaitFor([&] { return ShownCount() >= 3; }));
  int samples = 0;
  int ahead = 0;
  int wrongPixels = 0;
  while (samples < 80 && !FEvents.Saw(psEnd)) {
    int64_t pts = -2;
    const TBitmap& frame = FPlayer.CurrentFrame(pts);
    // The checksum is taken before the first wait, so it belongs to the same moment as pts and not
    // to a later picture.
    const uint32_t checksum = test::TRecordingSink::Checksum(frame);
    ++samples;
    // Has to come before the wait below, which gives the sink time to catch up and would hide a
    // snapshot taken too early.
    if (pts > FSink.LastArrived()) ++ahead;
    // The result is ignored: if the picture does not arrive within 200 ms, no entry matches and
    // its pixels go uncompared.
    WaitFor([&] { return FSink.Pictures().back().PTS >= pts; }, milliseconds(200));
    const auto pictures = FSink.Pictures();
    for (const auto& picture : pictures)
      if (picture.PTS == pts && picture.Checksum != checksum) ++wrongPixels;
    Idle(milliseconds(7));
  }
  // The end of playback may cut the loop short; with too few samples the quarter allowed below
  // would mean little.
  ASSERT_GE(samples, 20);
  // A snapshot taken between publishing a picture and handing it to the sink
  // counts as ahead; on a busy machine a few are. Snapshots of the next
  // picture instead of the one on screen were all ahead.
  EXPECT_LE(ahead, samples / 4) << "snapshots of a picture not yet on screen";
  EXPECT_EQ(wrongPixels, 0) << "pixels of another picture than the time stamp's";
}

}  // namespace
}  // namespace vexmora
