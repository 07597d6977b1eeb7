#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/codec_threads.h"
#include "medialib/loader.h"
#include "tests/engine/conversion_support.h"
#include "tests/fixtures/av_test_owners.h"
#include "tests/fixtures/file_contents.h"

namespace vexmora::test {
namespace {

using EncoderWorkers = ConversionTest;

// What a file holds of one packet: its times, size, flags and contents.
struct TPacketRecord {
  int64_t Pts = 0, Dts = 0, Duration = 0;
  int Size = 0;
  int Flags = 0;
  std::string Data;
  bool operator==(const TPacketRecord&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TPacketRecord& p) {
  return out << "{pts " << p.Pts << " dts " << p.Dts << " duration " << p.Duration << " size " << p.Size
             << " flags " << p.Flags << "}";
}

// The packets of each stream of a file in their order; the order of the
// streams' packets among each other is the muxer's interleaving.
std::vector<std::vector<TPacketRecord>> ReadPackets(const std::string& fileName) {
  AVFormatContext* opened = nullptr;
  if (avformat_open_input(&opened, fileName.c_str(), nullptr, nullptr) < 0) return {};
  TInputPtr input(opened);
  // FLV makes its streams as their first packets come.
  std::vector<std::vector<TPacketRecord>> streams;
  TPacketPtr packet(av_packet_alloc());
  while (av_read_frame(input.get(), packet.get()) >= 0) {
    TPacketRecord record{packet->pts, packet->dts, packet->duration, packet->size, packet->flags,
                         std::string(reinterpret_cast<const char*>(packet->data), static_cast<size_t>(packet->size))};
    streams.resize(std::max(streams.size(), static_cast<size_t>(packet->stream_index) + 1));
    streams[static_cast<size_t>(packet->stream_index)].push_back(record);
    av_packet_unref(packet.get());
  }
  return streams;
}

struct TWorkersCase {
  const char* Name;
  std::vector<std::string> Inputs;
  const char* Extension;
  std::function<void(TCustomFFmpeg&)> Configure;
  bool Join = false;
};

// Encoders without threading of their own encode alike on a worker and in the
// run's thread: the files hold the same packets, times and duration.
TEST_F(EncoderWorkers, OutputIsTheSameWithAndWithoutWorkers) {
  const auto none = [](TCustomFFmpeg&) {};
  const TWorkersCase cases[] = {
      {"flv profile", {Flv1Mp3}, "flv", none},
      {"from h264, clip", {H264Aac}, "flv", [](TCustomFFmpeg& t) { t.SetOption("t", "1.2"); }},
      {"later start", {Flv1Mp3}, "flv", [](TCustomFFmpeg& t) { t.SetOption("ss", "0.6"); }},
      {"cropped, scaled and padded", {Flv1Mp3}, "flv",
       [](TCustomFFmpeg& t) {
         t.SetCropTop(20);
         t.SetCropLeft(40);
         t.SetFrameSize("160x96");
         t.SetPadTop(12);
         t.SetPadBottom(12);
       }},
      {"wmv", {Flv1Mp3}, "wmv", [](TCustomFFmpeg& t) { t.SetVideoCodec("wmv2"); t.SetAudioCodec("wmav2"); }},
      {"join", {Flv1Mp3, H264Aac, Flv1Mp3}, "flv", none, true},
  };
  for (const TWorkersCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::vector<TPacketRecord>> results[2];
    TMediaSummary summaries[2];
    for (int granted : {1, 2}) {
      const std::string output = Folder->File(std::string("workers_") + std::to_string(granted) + "." + c.Extension);
      const TConversion run = Convert(Task, c.Inputs, output, [&](TCustomFFmpeg& t) {
        c.Configure(t);
        t.GrantedCodecThreads = granted;
        EXPECT_EQ(t.EncodesOnWorkers(), granted > 1);
      }, c.Join);
      ASSERT_FALSE(run.Fatal) << run.Message;
      ASSERT_TRUE(run.Finished);
      results[granted - 1] = ReadPackets(output);
      summaries[granted - 1] = Summarize(output);
    }
    ASSERT_EQ(results[0].size(), 2u);
    ASSERT_EQ(results[1].size(), 2u);
    for (size_t stream = 0; stream < 2; ++stream) {
      SCOPED_TRACE(testing::Message() << "stream " << stream);
      EXPECT_GT(results[0][stream].size(), 10u);
      EXPECT_EQ(results[1][stream], results[0][stream]);
    }
    EXPECT_DOUBLE_EQ(summaries[1].Duration, summaries[0].Duration);
    EXPECT_EQ(summaries[1].VideoFrames, summaries[0].VideoFrames);
    EXPECT_EQ(summaries[1].AudioSamples, summaries[0].AudioSamples);
  }
}

// Threads of this process now.
int ProcessThreads() {
  return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                        std::filesystem::directory_iterator()));
}

// A task that is offered the whole machine at its `OfferAt`th picture, as a
// task is whose partners in a batch have ended, and that counts the
// process's threads then and a few pictures later.
class TOfferedWhileRunning : public TCustomFFmpeg {
 public:
  int OfferAt = 0;
  int ThreadsAtOffer = 0;
  int ThreadsAfterOffer = 0;

 protected:
  bool PreProcessVideoFrame(TAVInputStream&, AVFrame*) override {
    ++FPictures;
    if (FPictures == OfferAt) {
      ThreadsAtOffer = ProcessThreads();
      OfferCodecThreads(WholeMachine);
    }
    if (FPictures == OfferAt + 3) ThreadsAfterOffer = ProcessThreads();
    return true;
  }

 private:
  int FPictures = 0;
};

// A run that started with one thread and is offered more on the way moves
// its encoders (audio and video) onto workers at the next packet, frames
// still inside an encoder included; the file is the same packet for packet.
TEST_F(EncoderWorkers, EncodersMoveOntoWorkersWhenMoreThreadsAreOfferedDuringTheRun) {
  if (ProcessorCount() < 2) GTEST_SKIP() << "one processor: no workers to move to";
  const TWorkersCase cases[] = {
      {"flv profile", {Flv1Mp3}, "flv", [](TCustomFFmpeg&) {}},
      {"h264 with delayed frames", {Flv1Mp3}, "mp4",
       [](TCustomFFmpeg& t) {
         t.SetVideoCodec("libx264");
         t.SetAudioCodec("aac");
       }},
  };
  for (const TWorkersCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string plainOutput = Folder->File(std::string("plain.") + c.Extension);
    const TConversion plain = Convert(Task, c.Inputs, plainOutput, [&](TCustomFFmpeg& t) {
      c.Configure(t);
      t.GrantedCodecThreads = 1;
    });
    ASSERT_TRUE(plain.Finished) << plain.Message;

    TOfferedWhileRunning offered;
    offered.OfferAt = 12;
    const std::string offeredOutput = Folder->File(std::string("offered.") + c.Extension);
    const TConversion run = Convert(offered, c.Inputs, offeredOutput, [&](TCustomFFmpeg& t) {
      c.Configure(t);
      t.GrantedCodecThreads = 1;
    });
    ASSERT_TRUE(run.Finished) << run.Message;
    EXPECT_EQ(offered.OfferedCodecThreads(), WholeMachine);
    EXPECT_GE(offered.ThreadsAfterOffer - offered.ThreadsAtOffer, 2) << "one worker for each encoder";

    const auto expected = ReadPackets(plainOutput);
    const auto packets = ReadPackets(offeredOutput);
    ASSERT_EQ(expected.size(), 2u);
    ASSERT_EQ(packets.size(), 2u);
    for (size_t stream = 0; stream < 2; ++stream) {
      SCOPED_TRACE(testing::Message() << "stream " << stream);
      EXPECT_GT(expected[stream].size(), 10u);
      EXPECT_EQ(packets[stream], expected[stream]);
    }
  }
}

// The statistics of the first pass travel with the packets from the worker
// and steer the second pass the same way.
TEST_F(EncoderWorkers, TwoPassesOnWorkersGiveTheSameFile) {
  std::vector<std::vector<TPacketRecord>> results[2];
  for (int granted : {1, 2}) {
    const std::string prefix = Folder->File("passes_" + std::to_string(granted));
    for (const char* pass : {"1", "2"}) {
      SCOPED_TRACE(testing::Message() << granted << " thread share, pass " << pass);
      const TConversion run = Convert(Task, {Flv1Mp3}, prefix + ".flv", [&](TCustomFFmpeg& t) {
        t.SetOption("b", "300000");
        t.SetOption("pass", pass);
        t.SetOption("passlogfile", prefix);
        t.GrantedCodecThreads = granted;
      });
      ASSERT_FALSE(run.Fatal) << run.Message;
    }
    results[granted - 1] = ReadPackets(prefix + ".flv");
  }
  const std::string firstStats = ReadWholeFile(Folder->File("passes_1-0.log"));
  const std::string secondStats = ReadWholeFile(Folder->File("passes_2-0.log"));
  EXPECT_FALSE(firstStats.empty());
  EXPECT_EQ(secondStats, firstStats);
  ASSERT_EQ(results[0].size(), 2u);
  EXPECT_EQ(results[1], results[0]);
}

// A float WAV file of stereo sound whose samples turn into NaN after
// `goodSeconds`.
std::string WriteFloatWav(const std::string& fileName, double seconds, double goodSeconds) {
  constexpr int Rate = 44100, Channels = 2;
  const auto frames = static_cast<uint32_t>(seconds * Rate);
  const uint32_t dataBytes = frames * Channels * 4;
  std::ofstream file(fileName, std::ios::binary);
  auto put32 = [&](uint32_t value) { file.write(reinterpret_cast<const char*>(&value), 4); };
  auto put16 = [&](uint16_t value) { file.write(reinterpret_cast<const char*>(&value), 2); };
  file.write("RIFF", 4);
  put32(36 + dataBytes);
  file.write("WAVEfmt ", 8);
  put32(16);
  put16(3);  // IEEE float
  put16(Channels);
  put32(Rate);
  put32(Rate * Channels * 4);
  put16(Channels * 4);
  put16(32);
  file.write("data", 4);
  put32(dataBytes);
  for (uint32_t i = 0; i < frames; ++i) {
    const float sample = i < goodSeconds * Rate ? 0.3f * static_cast<float>(std::sin(i * 0.05))
                                                 : std::numeric_limits<float>::quiet_NaN();
    for (int c = 0; c < Channels; ++c) file.write(reinterpret_cast<const char*>(&sample), 4);
  }
  return fileName;
}

// The AAC encoder refuses samples that are not numbers; the run ends with
// that failure as the task's error, whether the encoder ran on a worker or not.
TEST_F(EncoderWorkers, EncoderFailureEndsTheTaskWithItsError) {
  const std::string input = WriteFloatWav(Folder->File("nan.wav"), 3, 1);
  for (int granted : {1, 2}) {
    SCOPED_TRACE(testing::Message() << granted << " thread share");
    const TConversion run =
        Convert(Task, {input}, Folder->File("nan_" + std::to_string(granted) + ".m4a"), [&](TCustomFFmpeg& t) {
          t.SetAudioCodec("aac");
          t.GrantedCodecThreads = granted;
        });
    ASSERT_TRUE(run.Started) << run.Message;
    EXPECT_TRUE(run.Fatal);
    EXPECT_FALSE(run.Finished);
    EXPECT_EQ(run.Message, "Audio encoding failed");
    EXPECT_EQ(run.Terminations, 1);
  }
}

}  // namespace
}  // namespace vexmora::test
