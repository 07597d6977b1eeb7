#include "player/custom_player.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <mutex>
#include <vector>

#include "medialib/loader.h"
#include "player/video_state.h"
#include "tests/fixtures/flv_fixtures.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/offset_fixtures.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/player/player_fixture.h"

namespace vexmora {
namespace {

using std::chrono::milliseconds;
using test::TFlvFixture;
using test::TFlvParams;
using test::TRecordingSink;
using test::WaitFor;

using PlayerTest = test::PlayerFixture;

TEST_F(PlayerTest, OpeningPausedShowsTheFirstPictureAndReportsTheFile) {
  const std::string path = Flv(2.0);
  struct {
    int Calls = 0;
    int64_t Duration = 0;
    int32_t Width = 0, Height = 0, ScreenWidth = -1, ScreenHeight = -1;
  } opened;
  FPlayer.SetOnFileOpen([&](TCustomPlayer*, int64_t duration, int32_t width, int32_t height,
                            int32_t& screenWidth, int32_t& screenHeight) {
    ++opened.Calls;
    opened.Duration = duration;
    opened.Width = width;
    opened.Height = height;
    opened.ScreenWidth = screenWidth;
    opened.ScreenHeight = screenHeight;
    // A wide display area: the 4:3 picture gets bars left and right.
    screenWidth = 320;
    screenHeight = 120;
  });

  ASSERT_TRUE(FPlayer.Open(path, &FSink, true)) << FPlayer.LastErrMsg();

  EXPECT_EQ(opened.Calls, 1);
  EXPECT_NEAR(static_cast<double>(opened.Duration), 2.0e6, 0.15e6);
  EXPECT_EQ(opened.Width, 320);
  EXPECT_EQ(opened.Height, 240);
  EXPECT_EQ(opened.ScreenWidth, 0);
  EXPECT_EQ(opened.ScreenHeight, 0);

  const auto pictures = FSink.Pictures();
  ASSERT_EQ(pictures.size(), 1u) << "the first picture is on screen when Open returns";
  EXPECT_LT(pictures[0].PTS, 40000) << "the first frame";
  EXPECT_EQ(pictures[0].Width, 320);
  EXPECT_EQ(pictures[0].Height, 240);
  EXPECT_FALSE(pictures[0].AllBlack);
  EXPECT_EQ(pictures[0].Target.Left, 80);
  EXPECT_EQ(pictures[0].Target.Width, 160);
  EXPECT_EQ(pictures[0].Target.Height, 120);
  EXPECT_TRUE(FPlayer.Paused());

  int64_t pts = -2;
  const TBitmap& frame = FPlayer.CurrentFrame(pts);
  EXPECT_EQ(pts, pictures[0].PTS);
  EXPECT_EQ(frame.Width(), 320);
  EXPECT_EQ(frame.Height(), 240);
}

TEST_F(PlayerTest, PlaysToTheEndWithRisingPositionsAndStopsWithStop) {
  const std::string path = Flv(1.0);
  int64_t duration = 0;
  FPlayer.SetOnFileOpen([&](TCustomPlayer*, int64_t d, int32_t, int32_t, int32_t&, int32_t&) {
    duration = d;
  });
  ASSERT_TRUE(FPlayer.Open(path, &FSink)) << FPlayer.LastErrMsg();
  EXPECT_EQ(FPlayer.ScreenWidth(), 400) << "taken from the display's client size";
  EXPECT_EQ(FPlayer.ScreenHeight(), 300);

  ASSERT_TRUE(WaitFor([&] { return FEvents.Saw(psEnd); }));
  ASSERT_TRUE(WaitFor([&] {
    const auto positions = FEvents.Positions();
    return !positions.empty() && positions.back() == duration;
  })) << "the end position is reported";
  FPlayer.Stop(true);

  const auto positions = FEvents.Positions();
  ASSERT_GE(positions.size(), 10u);
  // The pictures follow the sound, whose clock moves by whole device buffers
  // and is read between two of them; a picture shown late is put right by up
  // to a frame. So a position may fall back by that much, never further.
  const TFlvParams played;
  const int64_t bufferTime = int64_t{player::AudioDeviceSamples} * 1000000 / played.SampleRate;
  const int64_t frameTime = int64_t{1000000} * played.FrameRateDen / played.FrameRateNum;
  const int64_t granularity = 2 * bufferTime + frameTime;
  for (size_t i = 1; i < positions.size(); ++i)
    EXPECT_GT(positions[i], positions[i - 1] - granularity) << "position " << i;
  EXPECT_LT(positions.front(), 200000);

  const auto pictures = FSink.Pictures();
  ASSERT_GE(pictures.size(), 20u);
  EXPECT_EQ(pictures.back().Target.Width, 400);
  EXPECT_EQ(pictures.back().Target.Height, 300);

  ASSERT_TRUE(WaitFor([&] { return FEvents.Saw(psStop); }));
  const auto states = FEvents.States();
  EXPECT_EQ(states.front(), psPlay);
  EXPECT_EQ(std::count(states.begin(), states.end(), psEnd), 1);
  EXPECT_EQ(states.back(), psStop);
  EXPECT_EQ(FPlayer.PlayState(), psStop);
  EXPECT_TRUE(FPlayer.Paused()) << "no file open";
  EXPECT_EQ(FPlayer.CurrentPTS(), -1);
}

TEST_F(PlayerTest, SeekWhilePausedShowsThePictureAtTheNewPositionAndStaysPaused) {
  // Key frames every second: the seek lands on the one at about 1 s.
  ASSERT_TRUE(FPlayer.Open(Flv(2.0), &FSink, true)) << FPlayer.LastErrMsg();
  FPlayer.Seek(int64_t{1100000});

  ASSERT_TRUE(WaitFor([&] {
    const auto pictures = FSink.Pictures();
    return pictures.size() >= 2 && pictures.back().PTS >= 1000000;
  })) << [&] {
    std::string shown;
    for (const auto& picture : FSink.Pictures()) shown += std::to_string(picture.PTS) + " ";
    return shown;
  }();
  EXPECT_TRUE(FPlayer.Paused());
  int64_t pts = 0;
  const TBitmap& frame = FPlayer.CurrentFrame(pts);
  EXPECT_EQ(pts, FSink.Pictures().back().PTS);
  EXPECT_LT(pts, 1100000);
  EXPECT_FALSE(frame.Empty());
  EXPECT_FALSE(FEvents.Saw(psStep)) << "seeking is not reported as a step";

  // Still paused a little later: no further pictures.
  const size_t shown = FSink.Pictures().size();
  test::WaitFor([] { return false; }, milliseconds(150));
  EXPECT_EQ(FSink.Pictures().size(), shown);
}

TEST_F(PlayerTest, PlayTimeWithLoopPlaysTheFirstSecondAgainAndAgain) {
  FPlayer.SetPlayTime(1000000);
  FPlayer.SetRepeatType(rtLoop);
  ASSERT_TRUE(FPlayer.Open(Flv(2.0), &FSink)) << FPlayer.LastErrMsg();

  const auto wraps = [&] {
    const auto positions = FEvents.Positions();
    int count = 0;
    for (size_t i = 1; i < positions.size(); ++i)
      if (positions[i - 1] >= 900000 && positions[i] < 500000) ++count;
    return count;
  };
  ASSERT_TRUE(WaitFor([&] { return wraps() >= 2; }, milliseconds(6000)));
  const auto positions = FEvents.Positions();
  EXPECT_LT(*std::max_element(positions.begin(), positions.end()), 1300000);
  EXPECT_FALSE(FEvents.Saw(psStop));
}

TEST_F(PlayerTest, AFileWithoutAudioOrVideoCannotBeOpened) {
  const std::string path = test::WriteFlvWithCaptionsOnly(FDir.File("empty.flv"));
  EXPECT_FALSE(FPlayer.Open(path, &FSink));
  EXPECT_EQ(FPlayer.LastErrMsg(), path + ": could not open codecs, no stream to play.");
  EXPECT_TRUE(FPlayer.Paused());
  EXPECT_TRUE(FSink.Pictures().empty());
}

TEST_F(PlayerTest, AnAudioOnlyFilePlaysWithTheWaveformAndHasNoFrame) {
  const std::string path = test::WriteFlvFixture(TFlvFixture::AudioOnlyMp3Mono22k, FDir.Path());
  ASSERT_TRUE(FPlayer.Open(path, &FSink)) << FPlayer.LastErrMsg();

  // The tone shows as lines longer than the centre pixel.
  ASSERT_TRUE(WaitFor([&] {
    const auto waveforms = FSink.Waveforms();
    return !waveforms.empty() && waveforms.back().LongestLine > 10;
  }));
  const auto waveforms = FSink.Waveforms();
  ASSERT_FALSE(waveforms.empty());
  EXPECT_EQ(waveforms.back().Width, 400);
  EXPECT_EQ(waveforms.back().Height, 300);
  EXPECT_TRUE(FSink.Pictures().empty());

  int64_t pts = 0;
  const TBitmap& frame = FPlayer.CurrentFrame(pts);
  EXPECT_TRUE(frame.Empty());
  EXPECT_EQ(pts, -1);
  EXPECT_EQ(FPlayer.VideoStreamIndex(), -1);
  EXPECT_EQ(FPlayer.AudioStreamIndex(), 0);
}

TEST_F(PlayerTest, StreamSwitchingRefusesWrongIndicesWithTheirTexts) {
  ASSERT_TRUE(FPlayer.Open(Flv(1.0), &FSink, true)) << FPlayer.LastErrMsg();
  const int video = FPlayer.VideoStreamIndex();
  const int audio = FPlayer.AudioStreamIndex();
  ASSERT_GE(video, 0);
  ASSERT_GE(audio, 0);

  FPlayer.SetVideoStreamIndex(5);
  EXPECT_EQ(FPlayer.LastErrMsg(), "the stream index is not valid.");
  FPlayer.SetVideoStreamIndex(audio);
  EXPECT_EQ(FPlayer.LastErrMsg(), "the stream type is not matched.");
  FPlayer.SetSubtitleStreamIndex(-2);
  EXPECT_EQ(FPlayer.LastErrMsg(), "the stream index is not valid.");
  EXPECT_EQ(FPlayer.VideoStreamIndex(), video);
  EXPECT_EQ(FPlayer.AudioStreamIndex(), audio);
}

TEST_F(PlayerTest, FormatNamesAForcedInputFormat) {
  FPlayer.SetFormat("flv");
  EXPECT_EQ(FPlayer.Format(), "flv");
  EXPECT_THROW(
      {
        try {
          FPlayer.SetFormat("no-such-format");
        } catch (const PlayerException& error) {
          EXPECT_STREQ(error.what(), "Unknown input format: no-such-format");
          throw;
        }
      },
      PlayerException);
  EXPECT_EQ(FPlayer.Format(), "flv");
  ASSERT_TRUE(FPlayer.Open(Flv(1.0), &FSink, true)) << FPlayer.LastErrMsg();
  FPlayer.SetFormat("");
  EXPECT_EQ(FPlayer.Format(), "");
}

TEST_F(PlayerTest, TheHookSeesEachPictureAndWhatItDrawsIsShown) {
  const std::string path = Flv(1.0);
  std::vector<int64_t> hooked;
  FPlayer.SetOnHook([&](TCustomPlayer*, TBitmap& bitmap, int64_t pts) {
    hooked.push_back(pts);
    std::memset(bitmap.Bits(), 0, bitmap.SizeInBytes());
  });
  FPlayer.SetHook(true);
  ASSERT_TRUE(FPlayer.Open(path, &FSink, true)) << FPlayer.LastErrMsg();
  ASSERT_EQ(FSink.Pictures().size(), 1u);
  EXPECT_TRUE(FSink.Pictures()[0].AllBlack) << "the hook painted it black";
  ASSERT_EQ(hooked.size(), 1u);
  EXPECT_EQ(hooked[0], FSink.Pictures()[0].PTS);
}

TEST_F(PlayerTest, AFailingHookIsLoggedAndThePictureShownAsDecoded) {
  test::TLogCapture log;
  FPlayer.SetOnHook([](TCustomPlayer*, TBitmap& bitmap, int64_t) {
    std::memset(bitmap.Bits(), 0, bitmap.SizeInBytes());
    throw std::runtime_error("boom");
  });
  FPlayer.SetHook(true);
  ASSERT_TRUE(FPlayer.Open(Flv(1.0), &FSink, true)) << FPlayer.LastErrMsg();
  ASSERT_EQ(FSink.Pictures().size(), 1u);
  EXPECT_FALSE(FSink.Pictures()[0].AllBlack);
  EXPECT_TRUE(log.Contains("Error occurs OnHook: boom"));
}

TEST_F(PlayerTest, OpeningAnotherFileStopsTheFirst) {
  ASSERT_TRUE(FPlayer.Open(Flv(1.0), &FSink, true)) << FPlayer.LastErrMsg();
  const std::string audioOnly =
      test::WriteFlvFixture(TFlvFixture::AudioOnlyMp3Mono22k, FDir.Path());
  ASSERT_TRUE(FPlayer.Open(audioOnly, &FSink, true)) << FPlayer.LastErrMsg();
  EXPECT_EQ(FPlayer.FileName(), audioOnly);
  EXPECT_EQ(FPlayer.VideoStreamIndex(), -1);
  EXPECT_TRUE(FPlayer.Paused());
  ASSERT_TRUE(WaitFor([&] {
    const auto states = FEvents.States();
    return std::count(states.begin(), states.end(), psPlay) == 2;
  }));
  const auto states = FEvents.States();
  EXPECT_EQ(std::vector<TPlayState>(states.begin(), states.begin() + 3),
            (std::vector<TPlayState>{psPlay, psStop, psPlay}));
}

TEST_F(PlayerTest, VideoBehindTheAudioIsShownWithoutDelayUntilCaughtUp) {
  // Pictures from 0 s, sound from 3 s: the video has to make up 3 s. The
  // sound runs on for 5 s more, so a slow (sanitized, busy) machine still has
  // time to decode its way through before the file ends.
  TFlvParams params;
  params.DurationSeconds = 8.0;
  const std::string path = test::WriteFlvWithAudioShift(params, 3.0, FDir.File("behind.flv"));

  struct TSample {
    double Picture;
    double Audio;
  };
  std::mutex lock;
  std::vector<TSample> samples;
  FSink.OnPicture = [&](int64_t pts) {
    const double audio = FPlayer.AudioClock();
    std::lock_guard<std::mutex> guard(lock);
    samples.push_back({static_cast<double>(pts) / 1e6, audio});
  };
  const auto caughtUp = [&] {
    std::lock_guard<std::mutex> guard(lock);
    return !samples.empty() && samples.back().Audio > 3.0 &&
           samples.back().Audio - samples.back().Picture < 0.1;
  };
  ASSERT_TRUE(FPlayer.Open(path, &FSink)) << FPlayer.LastErrMsg();
  const bool reached = WaitFor(caughtUp, milliseconds(7000));
  FPlayer.Stop(true);
  ASSERT_TRUE(reached) << "the video never caught up with the audio" << [&] {
    std::string text;
    std::lock_guard<std::mutex> guard(lock);
    for (size_t i = 0; i < samples.size(); i += 5) {
      text += '\n';
      text += std::to_string(samples[i].Picture);
      text += ' ';
      text += std::to_string(samples[i].Audio);
    }
    return text;
  }();

  std::lock_guard<std::mutex> guard(lock);
  // From the first picture shown while audio played until catching up, the
  // pictures ran well ahead of their own timing.
  const auto first = std::find_if(samples.begin(), samples.end(),
                                  [](const TSample& s) { return s.Audio > 3.0; });
  ASSERT_NE(first, samples.end());
  const double pictureSpan = samples.back().Picture - first->Picture;
  const double audioSpan = samples.back().Audio - first->Audio;
  EXPECT_GT(pictureSpan, 1.5 * audioSpan) << "pictures " << pictureSpan << " s, audio " << audioSpan << " s";
  EXPECT_GT(pictureSpan, 2.0);
}

}  // namespace
}  // namespace vexmora
