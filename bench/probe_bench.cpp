// Frame stepping speed of the probe on a 1280x720 H.264 file with a key frame
// every 250 frames: one forward step (`Decode`) and one step back
// (`DecodePreviousFrame`, a backward seek plus decoding from the key frame).
// A plain decode loop over the same file through the library alone is the
// reference for the forward step.
//
// Usage: probe_bench [runs]   (default 15)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "medialib/av_owners.h"
#include "medialib/loader.h"
#include "probe/av_probe.h"
#include "tests/fixtures/flv_fixtures.h"
#include "tests/fixtures/temp_dir.h"

namespace {

using namespace vexmora;
using Clock = std::chrono::steady_clock;

constexpr int FrameRate = 25;
constexpr int GopSize = 250;
constexpr int64_t FrameDuration = 1000000 / FrameRate;

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

double TimeMs(const std::function<void()>& job) {
  const auto start = Clock::now();
  job();
  return Milliseconds(Clock::now() - start);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "probe_bench: %s\n", what.c_str());
  std::exit(1);
}

std::string WriteBenchFile(const std::string& dir) {
  test::TFlvParams params;
  params.VideoCodec = test::TFlvVideoCodec::H264;
  params.AudioCodec = test::TFlvAudioCodec::Aac;
  params.Width = 1280;
  params.Height = 720;
  params.FrameRateNum = FrameRate;
  params.GopSize = GopSize;
  params.DurationSeconds = 12;  // key frames at 0 s and 10 s
  return test::WriteFlv(params, dir + "/bench_720p_gop250.flv");
}

// Positions the probe on the frame `frameIndex` frames after the start.
void PositionOn(TAVProbe& probe, int frameIndex) {
  const int64_t target = frameIndex * FrameDuration;
  if (!probe.Seek(0, {})) Fail("seek failed: " + probe.LastErrMsg());
  do {
    if (!probe.Decode()) Fail("decode failed: " + probe.LastErrMsg());
  } while (probe.FrameInfo().PTS < target);
}

// Mean time per frame of a plain demux and decode loop over the whole video.
double LibraryDecodeMsPerFrame(const std::string& path) {
  AVFormatContext* opened = nullptr;
  if (avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0) Fail("cannot open " + path);
  const vexmora::TInputFormatPtr file(opened);
  AVFormatContext* input = file.get();
  if (avformat_find_stream_info(input, nullptr) < 0) Fail("cannot open " + path);
  const int video = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const AVCodec* codec = avcodec_find_decoder(input->streams[video]->codecpar->codec_id);
  const vexmora::TCodecContextPtr decoder(avcodec_alloc_context3(codec));
  avcodec_parameters_to_context(decoder.get(), input->streams[video]->codecpar);
  if (avcodec_open2(decoder.get(), codec, nullptr) < 0) Fail("cannot open the decoder");
  const vexmora::TPacketPtr packetOwner(av_packet_alloc());
  const vexmora::TFramePtr frameOwner(av_frame_alloc());
  AVPacket* packet = packetOwner.get();
  AVFrame* frame = frameOwner.get();
  int frames = 0;
  const auto receive = [&] {
    while (avcodec_receive_frame(decoder.get(), frame) >= 0) ++frames;
  };
  const double total = TimeMs([&] {
    while (av_read_frame(input, packet) >= 0) {
      if (packet->stream_index == video) {
        avcodec_send_packet(decoder.get(), packet);
        receive();
      }
      av_packet_unref(packet);
    }
    avcodec_send_packet(decoder.get(), nullptr);
    receive();
  });
  return total / std::max(frames, 1);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  if (!TFFmpegLoader::Instance().Load(ProbeLibraries)) Fail(TFFmpegLoader::Instance().LastErrMsg());

  test::TTempDir dir;
  std::printf("writing the 1280x720 H.264 file (GOP %d)...\n", GopSize);
  const std::string path = WriteBenchFile(dir.Path());

  TAVProbe probe;
  if (!probe.LoadFile(path)) Fail(probe.LastErrMsg());

  // Forward: every Decode of the first key-frame interval, timed one by one.
  std::vector<double> steps;
  int keyFrames = 0;
  if (!probe.Seek(0, {})) Fail(probe.LastErrMsg());
  for (int i = 0; i < GopSize; ++i) {
    steps.push_back(TimeMs([&] {
      if (!probe.Decode()) Fail("decode failed: " + probe.LastErrMsg());
    }));
    if (probe.FrameInfo().IsKeyFrame) ++keyFrames;
  }

  // Back: one step from the middle and from the end of the interval, where
  // it decodes 124 and 248 frames from the key frame.
  const struct {
    const char* Name;
    int Frame;
  } positions[] = {{"mid-GOP (frame 125)", 125}, {"end of GOP (frame 249)", 249}};
  std::vector<double> back[2];
  for (int run = 0; run < runs; ++run)
    for (int p = 0; p < 2; ++p) {
      PositionOn(probe, positions[p].Frame);
      back[p].push_back(TimeMs([&] {
        if (!probe.DecodePreviousFrame()) Fail("step back failed: " + probe.LastErrMsg());
      }));
      if (probe.FrameInfo().PTS != (positions[p].Frame - 1) * FrameDuration) Fail("step back landed wrong");
    }

  const double reference = LibraryDecodeMsPerFrame(path);
  std::printf("key frames in the first %d frames: %d\n", GopSize, keyFrames);
  const double mean = std::accumulate(steps.begin(), steps.end(), 0.0) / static_cast<double>(steps.size());
  std::printf("Decode (one step forward) over %d steps: median %.3f ms, mean %.3f ms\n", GopSize,
              Median(steps), mean);
  std::printf("  plain library demux+decode, mean per frame: %.3f ms (probe mean / library mean %.2f)\n",
              reference, mean / reference);
  for (int p = 0; p < 2; ++p)
    std::printf("DecodePreviousFrame at %s, median of %d: %.1f ms\n", positions[p].Name, runs,
                Median(back[p]));
  return 0;
}
