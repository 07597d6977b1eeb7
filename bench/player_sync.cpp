// Measures how closely the player keeps its pictures on the audio clock.
//
// Plays two generated 10 s files through SDL's silent audio driver (unless
// SDL_AUDIODRIVER names another): one with audio and video in step, one whose
// video runs 3 s behind its audio. At every picture shown it reads the video
// clock and the audio clock and reports the distance (video - audio): median
// and worst of its size, and for the second file how long catching up took.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "medialib/loader.h"
#include "player/custom_player.h"
#include "tests/fixtures/flv_fixtures.h"
#include "tests/fixtures/offset_fixtures.h"
#include "tests/fixtures/temp_dir.h"

namespace {

using namespace vexmora;
using Clock = std::chrono::steady_clock;

struct TSample {
  double Wall;   // s since Open
  double Video;  // video clock
  double Audio;  // audio clock
  double Diff() const { return Video - Audio; }
};

class TMeasuringSink : public TDisplaySink {
 public:
  TMeasuringSink(TCustomPlayer& player, Clock::time_point start) : FPlayer(player), FStart(start) {}
  void ClientSize(int& AWidth, int& AHeight) const override {
    AWidth = 320;
    AHeight = 240;
  }
  void ShowPicture(const TBitmap&, const TDisplayRect&, int64_t) override {
    const double wall = std::chrono::duration<double>(Clock::now() - FStart).count();
    const TSample sample{wall, FPlayer.VideoClock(), FPlayer.AudioClock()};
    std::lock_guard<std::mutex> guard(FLock);
    FSamples.push_back(sample);
  }
  void ShowWaveform(const TBitmap&) override {}
  std::vector<TSample> Samples() {
    std::lock_guard<std::mutex> guard(FLock);
    return FSamples;
  }

 private:
  TCustomPlayer& FPlayer;
  Clock::time_point FStart;
  std::mutex FLock;
  std::vector<TSample> FSamples;
};

struct TStats {
  size_t Count = 0;
  double Median = 0;
  double Worst = 0;
};

TStats AbsoluteDiffs(const std::vector<TSample>& samples) {
  std::vector<double> sizes;
  for (const TSample& sample : samples) sizes.push_back(std::fabs(sample.Diff()));
  TStats stats;
  stats.Count = sizes.size();
  if (sizes.empty()) return stats;
  std::sort(sizes.begin(), sizes.end());
  stats.Median = sizes[sizes.size() / 2];
  stats.Worst = sizes.back();
  return stats;
}

void Print(const char* what, const TStats& stats) {
  std::printf("  %-40s pictures %4zu  median %7.1f ms  worst %7.1f ms\n", what, stats.Count,
              stats.Median * 1000, stats.Worst * 1000);
}

std::vector<TSample> Play(const std::string& path, double seconds) {
  TFFPlayer player;
  const auto start = Clock::now();
  TMeasuringSink sink(player, start);
  if (!player.Open(path, &sink)) {
    std::fprintf(stderr, "cannot open %s: %s\n", path.c_str(), player.LastErrMsg().c_str());
    std::exit(1);
  }
  PumpMessagesUntil([] { return false; },
                     std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
  player.Stop(true);
  auto samples = sink.Samples();
  // Pictures shown before any sound was decoded have no audio clock yet.
  samples.erase(std::remove_if(samples.begin(), samples.end(),
                               [](const TSample& s) { return s.Audio <= 0; }),
                samples.end());
  return samples;
}

void ReportInStep(const std::string& path) {
  std::printf("audio and video in step, 10 s:\n");
  Print("video clock - audio clock", AbsoluteDiffs(Play(path, 10.0)));
}

void ReportBehind(const std::string& path) {
  std::printf("video 3 s behind the audio, 10 s:\n");
  const auto samples = Play(path, 10.0);
  const auto caughtUp = std::find_if(samples.begin(), samples.end(),
                                     [](const TSample& s) { return s.Diff() > -0.04; });
  Print("whole playback", AbsoluteDiffs(samples));
  if (caughtUp == samples.end()) {
    std::printf("  never caught up\n");
    return;
  }
  const std::vector<TSample> catching(samples.begin(), caughtUp);
  const std::vector<TSample> after(caughtUp, samples.end());
  std::printf("  caught up after %.2f s of playback (%zu pictures shown at once)\n",
              caughtUp->Wall, catching.size());
  double ahead = 0;
  for (const TSample& sample : after) ahead = std::max(ahead, sample.Diff());
  Print("after catching up", AbsoluteDiffs(after));
  std::printf("  %-40s %.1f ms\n", "largest lead of the video afterwards", ahead * 1000);
  const std::vector<TSample> settled(
      std::find_if(after.begin(), after.end(), [&](const TSample& s) { return s.Wall > caughtUp->Wall + 2.0; }),
      after.end());
  Print("from 2 s after catching up", AbsoluteDiffs(settled));
}

}  // namespace

int main() {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (!TFFmpegLoader::Instance().Load(PlayerLibraries)) {
    std::fprintf(stderr, "%s\n", TFFmpegLoader::Instance().LastErrMsg().c_str());
    return 1;
  }
  test::TTempDir dir;
  test::TFlvParams params;
  params.DurationSeconds = 11.0;
  const std::string inStep = test::WriteFlv(params, dir.File("in_step.flv"));
  const std::string behind = test::WriteFlvWithAudioShift(params, 3.0, dir.File("behind.flv"));
  std::printf("SDL audio driver: %s\n", getenv("SDL_AUDIODRIVER"));
  ReportInStep(inStep);
  ReportBehind(behind);
  return 0;
}
