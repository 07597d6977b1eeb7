// The player under the conditions a window and its handlers create: calls
// back from handlers and from the display, stopping while busy, settings made
// while a file closes, inputs that hang, missing sound, and being destroyed
// while playing.
#include <SDL.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "platform/main_thread.h"
#include "player/custom_player.h"
#include "tests/player/player_fixture.h"
#include "tests/player/two_sound_streams.h"
#include "platform/worker_thread.h"

namespace vexmora {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;
using test::TFlvFixture;
using test::WaitFor;

class PlayerSafetyTest : public test::PlayerFixture {
 protected:
  void Idle(milliseconds time) { WaitFor([] { return false; }, time); }
};

// Sets an environment variable for one test and puts the old value back.
class TScopedEnv {
 public:
  TScopedEnv(const char* name, const char* value) : FName(name) {
    if (const char* old = std::getenv(name)) FOld = old;
    setenv(name, value, 1);
  }
  ~TScopedEnv() {
    if (FOld.empty())
      unsetenv(FName);
    else
      setenv(FName, FOld.c_str(), 1);
  }

 private:
  const char* FName;
  std::string FOld;
};

// A server on the loopback address that accepts connections and never answers.
class TSilentServer {
 public:
  TSilentServer() {
    FSocket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length);
    FPort = ntohs(address.sin_port);
    listen(FSocket, 4);
  }
  ~TSilentServer() { close(FSocket); }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(FPort) + "/clip.flv"; }

 private:
  int FSocket = -1;
  int FPort = 0;
};

TEST_F(PlayerSafetyTest, TheDisplayIsDrawnByOneThreadWithNoLockHeldAndFollowsTheWindow) {
  // Every drawing call waits for the GUI thread, which meanwhile asks the
  // player for its picture and state.
  FSink.Gui = &FGui;
  FSink.OnPaint = [this] {
    FPlayer.CurrentFrame();
    FPlayer.Paused();
    FPlayer.VideoStreamIndex();
  };
  const test::TDeadlockWatchdog watchdog(seconds(60));
  ASSERT_TRUE(FPlayer.Open(Flv(2.0), &FSink, true)) << FPlayer.LastErrMsg();
  ASSERT_EQ(FSink.Pictures().size(), 1u) << "the first picture is on screen when Open returns";
  const int64_t first = FSink.Pictures()[0].PTS;

  // The window grows while paused: a surface of the new size, the same picture.
  FSink.SetClientSize(640, 360);
  FPlayer.UpdateScreenPosition();
  ASSERT_TRUE(WaitFor([&] { return FSink.Pictures().size() == 2; }));
  EXPECT_EQ(FSink.Surfaces().back().Width, 640);
  EXPECT_EQ(FSink.Surfaces().back().Height, 360);
  EXPECT_EQ(FSink.Pictures().back().PTS, first);
  EXPECT_EQ(FSink.Pictures().back().Target.Height, 360);
  EXPECT_EQ(FPlayer.ScreenWidth(), 640);

  // Uncovered: shown again.
  FPlayer.Redraw();
  ASSERT_TRUE(WaitFor([&] { return FSink.Pictures().size() == 3; }));
  EXPECT_EQ(FSink.Pictures().back().PTS, first);

  FPlayer.Resume();
  ASSERT_TRUE(WaitFor([&] { return FSink.Pictures().size() >= 10; }));
  FPlayer.Pause();
  FPlayer.Seek(int64_t{1000000});
  FPlayer.StepToNextFrame();
  Idle(milliseconds(200));
  FPlayer.Stop(true);
  EXPECT_EQ(FSink.Clears(), 1) << "the display is cleared when the file closes";
  EXPECT_GT(FGui.Pumps(), 10);
}

TEST_F(PlayerSafetyTest, HandlersMayCallBackIntoThePlayer) {
  // The handlers may still run after the test body (the last notices arrive
  // while the fixture stops the player), so they own what they count.
  const auto positions = std::make_shared<std::atomic<int>>(0);
  const auto states = std::make_shared<std::atomic<int>>(0);
  FPlayer.SetOnPosition([positions](TCustomPlayer* sender, int64_t) {
    int64_t pts = 0;
    sender->CurrentFrame(pts);
    sender->Paused();
    sender->AudioStreamIndex();
    ++*positions;
  });
  FPlayer.SetOnState([states](TCustomPlayer* sender, TPlayState) {
    sender->CurrentFrame();
    ++*states;
  });
  const test::TDeadlockWatchdog watchdog(seconds(60));
  ASSERT_TRUE(FPlayer.Open(Flv(2.0), &FSink, true)) << FPlayer.LastErrMsg();
  FPlayer.Seek(int64_t{500000});
  FPlayer.Resume();
  ASSERT_TRUE(WaitFor([&] { return *positions >= 5; }));
  FPlayer.Pause();
  FPlayer.SetAudioStreamIndex(FPlayer.VideoStreamIndex());
  FPlayer.Stop(true);
  EXPECT_GE(states->load(), 3);
}

TEST_F(PlayerSafetyTest, SwitchingTheSoundStreamWhilePlayingKeepsHandlersAndTheDisplayGoing) {
  const std::string path = test::WriteWithTwoSoundStreams(Flv(2.0), FDir.File("two.mkv"));
  FSink.Gui = &FGui;
  FSink.OnPaint = [this] { FPlayer.CurrentFrame(); };
  const auto positions = std::make_shared<std::atomic<int>>(0);
  FPlayer.SetOnPosition([positions](TCustomPlayer* sender, int64_t) {
    sender->CurrentFrame();
    ++*positions;
  });
  const test::TDeadlockWatchdog watchdog(seconds(60));
  ASSERT_TRUE(FPlayer.Open(path, &FSink)) << FPlayer.LastErrMsg();
  // The copy of the sound stream follows the first one.
  const int other = FPlayer.AudioStreamIndex() + 1;
  ASSERT_TRUE(WaitFor([&] { return *positions >= 3; }));

  const int pumps = FGui.Pumps();
  FPlayer.SetAudioStreamIndex(other);
  EXPECT_EQ(FPlayer.AudioStreamIndex(), other);
  EXPECT_EQ(FPlayer.LastErrMsg(), "");
  EXPECT_GT(FGui.Pumps(), pumps) << "the GUI's events ran while the switch was made";
  // The new stream plays (from where its packets are read again: the old
  // ones were read ahead with the first stream's).
  FPlayer.Seek(int64_t{0});
  ASSERT_TRUE(WaitFor([&] { return FPlayer.AudioClock() < 0.25; }));
  ASSERT_TRUE(WaitFor([&] { return FPlayer.AudioClock() > 0.5; }));
  const size_t shown = FSink.Pictures().size();
  ASSERT_TRUE(WaitFor([&] { return FSink.Pictures().size() > shown + 3; }));
}

TEST_F(PlayerSafetyTest, SeekingAndSwitchingWhileTheFileClosesIsHarmless) {
  std::mt19937 random(7);
  const std::string path = Flv(1.0);
  for (int round = 0; round < 12; ++round) {
    const bool byPlayTime = round % 3 == 2;
    if (byPlayTime) {
      FPlayer.SetPlayTime(100000);
      FPlayer.SetRepeatType(rtStop);
    }
    ASSERT_TRUE(FPlayer.Open(path, &FSink, !byPlayTime && round % 2 == 1)) << FPlayer.LastErrMsg();
    if (!byPlayTime) FPlayer.Stop(false);
    // Until the file has closed (by Stop, or by reaching its play time, so
    // those rounds leave it playing).
    for (int i = 0; i < 200 && FEvents.Count(psStop) <= round; ++i) {
      FPlayer.Seek(static_cast<int64_t>(random() % 1000000));
      FPlayer.Seek(0.3);
      FPlayer.Seek(0.2, TSeekFlags{sfByte});
      FPlayer.SetAudioStreamIndex(static_cast<int>(random() % 3));
      FPlayer.SetVideoStreamIndex(static_cast<int>(random() % 3));
      if (!byPlayTime && i % 3 == 0) FPlayer.StepToNextFrame();
      if (!byPlayTime && i % 5 == 0) FPlayer.TogglePause();
      FPlayer.CurrentFrame();
      FPlayer.AudioClock();
      std::this_thread::yield();
      TMainThreadDispatcher::Instance().ProcessPending();
    }
    FPlayer.Stop(true);
  }
  SUCCEED() << "no crash";
}

TEST_F(PlayerSafetyTest, SettingsMadeAfterStopAreKeptForTheNextFile) {
  ASSERT_TRUE(FPlayer.Open(Flv(1.0), &FSink)) << FPlayer.LastErrMsg();
  ASSERT_TRUE(WaitFor([&] { return FSink.Pictures().size() >= 2; }));
  FPlayer.Stop(false);
  FPlayer.SetPlayTime(700000);
  FPlayer.SetRepeatType(rtLoop);
  FPlayer.SetVerticalFlip(true);
  FPlayer.start_time = 300000;
  FPlayer.wanted_audio_stream = 1;
  ASSERT_TRUE(WaitFor([&] { return FEvents.Saw(psStop); }));
  Idle(milliseconds(100));
  EXPECT_EQ(FPlayer.PlayTime(), 700000);
  EXPECT_EQ(FPlayer.RepeatType(), rtLoop);
  EXPECT_TRUE(FPlayer.VerticalFlip());
  EXPECT_EQ(FPlayer.start_time, 300000);
  EXPECT_EQ(FPlayer.wanted_audio_stream, 1);
}

TEST_F(PlayerSafetyTest, TheProbeHasTheOpenFileInAContainerOfItsOwn) {
  ASSERT_TRUE(FPlayer.Open(Flv(2.0), &FSink)) << FPlayer.LastErrMsg();
  // Used while the file plays: decoding in it does not disturb playing.
  TAVProbe& probe = FPlayer.AVProbe();
  EXPECT_NEAR(static_cast<double>(probe.GetFileStreamInfo().Duration), 2.0e6, 0.15e6);
  ASSERT_TRUE(probe.Decode());
  ASSERT_TRUE(probe.DecodeNextKeyFrame());
  EXPECT_GE(probe.FrameInfo().PTS, 900000);
  ASSERT_TRUE(WaitFor([&] { return FEvents.Saw(psEnd); }));
  FPlayer.Stop(true);
  EXPECT_EQ(FPlayer.AVProbe().FileHandle(), nullptr);
}

TEST_F(PlayerSafetyTest, DestroyingAPlayingPlayerEndsItsThreadsFirst) {
  const std::string video = Flv(2.0);
  const std::string audio = test::WriteFlvFixture(TFlvFixture::AudioOnlyMp3Mono22k, FDir.Path());
  for (const std::string& path : {video, audio, video}) {
    test::TRecordingSink sink(320, 240);
    TFFPlayer player;
    player.SetOnPosition([](TCustomPlayer*, int64_t) {});
    ASSERT_TRUE(player.Open(path, &sink)) << player.LastErrMsg();
    Idle(milliseconds(150));
  }
}

TEST_F(PlayerSafetyTest, OpeningAnInputThatHangsGivesUpOrIsCutShortByStop) {
  const TSilentServer server;
  FPlayer.SetOpenTimeout(300);
  const auto start = Clock::now();
  EXPECT_FALSE(FPlayer.Open(server.Url(), &FSink));
  EXPECT_LT(Clock::now() - start, seconds(5));
  EXPECT_EQ(FPlayer.LastErrMsg(), server.Url() + ": could not be opened in time.");

  // Without a time limit: a Stop that comes in while Open waits ends it.
  FPlayer.SetOpenTimeout(0);
  TWorkerThread stopper([this] {
    std::this_thread::sleep_for(milliseconds(200));
    SyncCall([this] { FPlayer.Stop(false); });
  });
  const auto again = Clock::now();
  EXPECT_FALSE(FPlayer.Open(server.Url(), &FSink));
  stopper.Join();
  EXPECT_LT(Clock::now() - again, seconds(5));
  EXPECT_TRUE(FPlayer.Paused());
}

TEST_F(PlayerSafetyTest, WithoutSoundPicturesStillPlay) {
  const std::string path = Flv(1.0);
  {
    // No audio driver at all: with audio disabled SDL is not needed.
    const TScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    FPlayer.SetDisableAudio(true);
    FPlayer.SetVideoDriver(vdDirectDraw);
    ASSERT_TRUE(FPlayer.Open(path, &FSink)) << FPlayer.LastErrMsg();
    EXPECT_EQ(SDL_GetHint(SDL_HINT_VIDEODRIVER), nullptr) << "no video driver hint is set";
    ASSERT_TRUE(WaitFor([&] { return FSink.Pictures().size() >= 5; }));
    EXPECT_EQ(FPlayer.AudioStreamIndex(), -1);
    FPlayer.Stop(true);
    FPlayer.SetDisableAudio(false);
    EXPECT_FALSE(FPlayer.Open(path, &FSink));
    EXPECT_THAT(FPlayer.LastErrMsg(), ::testing::StartsWith("Could not initialize SDL"));
  }
  {
    // A driver whose device cannot be opened: the pictures play, and the
    // successful Open leaves no error behind.
    const TScopedEnv driver("SDL_AUDIODRIVER", "disk");
    const TScopedEnv file("SDL_DISKAUDIOFILE", "/nonexistent-folder/sound.raw");
    const size_t shown = FSink.Pictures().size();
    ASSERT_TRUE(FPlayer.Open(path, &FSink)) << FPlayer.LastErrMsg();
    EXPECT_EQ(FPlayer.LastErrMsg(), "");
    EXPECT_EQ(FPlayer.AudioStreamIndex(), -1);
    EXPECT_GE(FPlayer.VideoStreamIndex(), 0);
    ASSERT_TRUE(WaitFor([&] { return FSink.Pictures().size() >= shown + 5; }));
    FPlayer.Stop(true);
  }
}

}  // namespace
}  // namespace vexmora
