// A long random run of what a user does with the preview, over a file with
// video and sound, one with sound only and one with B-frames: nothing may
// crash or hang, the display contract holds throughout, and whenever the
// file is paused after a seek the picture shown is the one at the target.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "player/custom_player.h"
#include "tests/player/player_fixture.h"

namespace vexmora {
namespace {

using std::chrono::milliseconds;
using test::TFlvFixture;
using test::TFlvParams;
using test::WaitFor;

constexpr int64_t KeyFrameInterval = 400000;  // a key frame every 10 frames at 25 fps

struct TStressFile {
  std::string Name;
  std::string Path;
  bool HasVideo;
  int64_t Duration;
  // The time the first key frame is shown with (the others follow every
  // `KeyFrameInterval`).
  int64_t FirstKeyFrame = 0;
};

class PlayerStressTest : public test::PlayerFixture {
 protected:
  std::string VideoFile(const char* name, test::TFlvVideoCodec video, test::TFlvAudioCodec audio,
                        int bFrames) {
    TFlvParams params;
    params.VideoCodec = video;
    params.AudioCodec = audio;
    params.Width = 160;
    params.Height = 120;
    params.GopSize = 10;
    params.BFrames = bFrames;
    params.DurationSeconds = 3.0;
    return test::WriteFlv(params, FDir.File(name));
  }

  int64_t LastShown() const {
    const auto pictures = FSink.Pictures();
    return pictures.empty() ? -1 : pictures.back().PTS;
  }
  void Idle(milliseconds time) { WaitFor([] { return false; }, time); }
};

TEST_F(PlayerStressTest, ARandomRunOfUserActionsKeepsThePictureRight) {
  std::vector<TStressFile> files = {
      {"flv1+mp3", VideoFile("flv1.flv", test::TFlvVideoCodec::Flv1, test::TFlvAudioCodec::Mp3, 0),
       true, 3000000},
      {"mp3 only", test::WriteFlvFixture(TFlvFixture::AudioOnlyMp3Mono22k, FDir.Path()), false,
       2000000},
      {"h264 b-frames+aac",
       VideoFile("h264.flv", test::TFlvVideoCodec::H264, test::TFlvAudioCodec::Aac, 2), true,
       3000000},
  };
  for (TStressFile& file : files) {
    if (!file.HasVideo) continue;
    ASSERT_TRUE(FPlayer.Open(file.Path, &FSink, true)) << file.Name << ": " << FPlayer.LastErrMsg();
    file.FirstKeyFrame = LastShown();
    FPlayer.Stop(true);
  }
  // The display waits for the GUI thread at every call, which asks the
  // player for its picture meanwhile.
  FSink.Gui = &FGui;
  FSink.OnPaint = [this] { FPlayer.CurrentFrame(); };
  const test::TDeadlockWatchdog watchdog(std::chrono::seconds(240));

  std::mt19937 random(20261215);
  const auto pick = [&random](int count) { return static_cast<int>(random() % static_cast<unsigned>(count)); };
  const TStressFile* file = nullptr;
  int checkedSeeks = 0;
  std::string history;

  for (int step = 0; step < 240; ++step) {
    const int action = file == nullptr ? 0 : pick(12);
    history += std::to_string(action) + " ";
    switch (action) {
      case 0: {  // open
        file = &files[static_cast<size_t>(pick(3))];
        const bool paused = pick(2) == 0;
        ASSERT_TRUE(FPlayer.Open(file->Path, &FSink, paused)) << file->Name << ": " << FPlayer.LastErrMsg();
        if (file->HasVideo && paused) {
          EXPECT_EQ(LastShown(), file->FirstKeyFrame) << file->Name;
        }
        break;
      }
      case 1:
      case 2: {  // seek, and when paused check where it landed
        const int64_t target = static_cast<int64_t>(random() % static_cast<unsigned>(file->Duration));
        const bool paused = FPlayer.Paused();
        FPlayer.Seek(target);
        if (!paused) break;
        if (file->HasVideo) {
          const int64_t first = file->FirstKeyFrame;
          const int64_t expected = first + (target - first) / KeyFrameInterval * KeyFrameInterval;
          int64_t current = -2;
          ASSERT_TRUE(WaitFor([&] {
            FPlayer.CurrentFrame(current);
            return LastShown() == expected && current == expected;
          }, milliseconds(3000)))
              << file->Name << " step " << step << ": seek to " << target << " shows " << LastShown()
              << ", expected " << expected << "\n" << history;
        } else {
          ASSERT_TRUE(WaitFor([&] { return std::llabs(FPlayer.CurrentPTS() - target) < 60000; },
                              milliseconds(3000)))
              << file->Name << " step " << step << ": seek to " << target << " reports "
              << FPlayer.CurrentPTS();
        }
        EXPECT_TRUE(FPlayer.Paused());
        ++checkedSeeks;
        break;
      }
      case 3:
        FPlayer.Pause();
        break;
      case 4:
        FPlayer.Resume();
        break;
      case 5: {  // step: one picture further, still paused
        const bool paused = FPlayer.Paused();
        const int64_t before = LastShown();
        FPlayer.StepToNextFrame();
        EXPECT_TRUE(FPlayer.Paused());
        if (paused && file->HasVideo) WaitFor([&] { return LastShown() != before; }, milliseconds(300));
        break;
      }
      case 6:
        FPlayer.TogglePause();
        break;
      case 7:
        FPlayer.Stop(pick(2) == 0);
        file = nullptr;
        break;
      case 8:  // stream switching, mostly refused
        FPlayer.SetAudioStreamIndex(pick(3));
        FPlayer.SetSubtitleStreamIndex(pick(2) - 1);
        break;
      case 9:
        FSink.SetClientSize(160 + 40 * pick(5), 120 + 30 * pick(5));
        FPlayer.UpdateScreenPosition();
        break;
      case 10:
        FPlayer.Redraw();
        FPlayer.Seek(0.2 * (pick(5) - 2));
        break;
      case 11:
        FPlayer.Stop(true);
        file = nullptr;
        break;
    }
    Idle(milliseconds(pick(30)));
  }
  FPlayer.Stop(true);
  EXPECT_GE(checkedSeeks, 10) << history;
}

}  // namespace
}  // namespace vexmora
