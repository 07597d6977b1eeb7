#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "medialib/loader.h"
#include "player/custom_player.h"
#include "tests/fixtures/flv_fixtures.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/player/player_test_support.h"

namespace vexmora::test {

// What the player reported through its events.
class TEventLog {
 public:
  void Attach(TCustomPlayer& player) {
    player.SetOnPosition([this](TCustomPlayer*, int64_t pts) {
      std::lock_guard<std::mutex> guard(FLock);
      FPositions.push_back(pts);
    });
    player.SetOnState([this](TCustomPlayer*, TPlayState state) {
      std::lock_guard<std::mutex> guard(FLock);
      FStates.push_back(state);
    });
  }
  std::vector<int64_t> Positions() const {
    std::lock_guard<std::mutex> guard(FLock);
    return FPositions;
  }
  std::vector<TPlayState> States() const {
    std::lock_guard<std::mutex> guard(FLock);
    return FStates;
  }
  bool Saw(TPlayState state) const { return Count(state) > 0; }
  int Count(TPlayState state) const {
    const auto states = States();
    return static_cast<int>(std::count(states.begin(), states.end(), state));
  }

 private:
  mutable std::mutex FLock;
  std::vector<int64_t> FPositions;
  std::vector<TPlayState> FStates;
};

// A player with a recording sink and an event log; after each test the sink
// must have seen nothing against the contract.
class PlayerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    UseDummyAudio();
    ASSERT_TRUE(TFFmpegLoader::Instance().Load(PlayerLibraries));
    FEvents.Attach(FPlayer);
  }
  void TearDown() override {
    FPlayer.Stop(true);
    EXPECT_THAT(FSink.Violations(), ::testing::IsEmpty());
  }

  std::string Flv(double seconds, TFlvAudioCodec audio = TFlvAudioCodec::Mp3) {
    TFlvParams params;
    params.DurationSeconds = seconds;
    params.AudioCodec = audio;
    return WriteFlv(params, FDir.File("clip.flv"));
  }

  // The pictures' times, for failure messages.
  std::string ShownTimes() const {
    std::string text;
    for (const auto& picture : FSink.Pictures()) text += std::to_string(picture.PTS) + " ";
    return text;
  }

  TTempDir FDir;
  TGuiStandIn FGui;
  TRecordingSink FSink{400, 300};
  TEventLog FEvents;
  TFFPlayer FPlayer;
};

}  // namespace vexmora::test
