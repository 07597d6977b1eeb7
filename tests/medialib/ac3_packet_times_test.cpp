// AC-3 sound in DVD program streams: every frame read back with a time of its
// own, however the muxer cut the frames into packets.
#include "medialib/ac3_packet_times.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "medialib/ffmpeg.h"
#include "medialib/unicode_io.h"
#include "tests/fixtures/av_test_owners.h"
#include "tests/fixtures/file_contents.h"
#include "tests/fixtures/media_decoding.h"
#include "tests/fixtures/media_readback.h"
#include "tests/fixtures/temp_dir.h"

namespace vexmora::test {
namespace {

constexpr int SampleRate = 48000;
constexpr int FrameSamples = 1536;

enum class TFileOutput {
  Library,  // the library's own file output
  Program,  // the program's (OpenOutputFile)
};

// A DVD's sound on its own: a 440 Hz tone as 192 kbit/s AC-3 (768-byte
// frames) in the library's VOB muxer, `seconds` long. Returns the frames written.
int WriteAC3ProgramStream(const std::string& fileName, double seconds, TFileOutput output) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AC3);
  if (codec == nullptr) return 0;
  TCodecContextPtr encoder(avcodec_alloc_context3(codec));
  encoder->sample_rate = SampleRate;
  encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
  encoder->bit_rate = 192000;
  encoder->time_base = {1, SampleRate};
  av_channel_layout_default(&encoder->ch_layout, 2);
  if (avcodec_open2(encoder.get(), codec, nullptr) < 0) return 0;

  AVFormatContext* created = nullptr;
  if (avformat_alloc_output_context2(&created, nullptr, "vob", fileName.c_str()) < 0) return 0;
  TOutputPtr muxer(created);
  AVStream* stream = avformat_new_stream(muxer.get(), nullptr);
  avcodec_parameters_from_context(stream->codecpar, encoder.get());
  stream->time_base = encoder->time_base;
  const int opened = output == TFileOutput::Program ? OpenOutputFile(muxer.get(), fileName)
                                                    : avio_open(&muxer->pb, fileName.c_str(), AVIO_FLAG_WRITE);
  if (opened < 0 || avformat_write_header(muxer.get(), nullptr) < 0) return 0;

  TFramePtr frame(av_frame_alloc());
  TPacketPtr packet(av_packet_alloc());
  int written = 0;
  auto drain = [&] {
    while (avcodec_receive_packet(encoder.get(), packet.get()) == 0) {
      av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
      packet->stream_index = stream->index;
      if (av_interleaved_write_frame(muxer.get(), packet.get()) == 0) ++written;
    }
  };
  const int frames = static_cast<int>(seconds * SampleRate / FrameSamples);
  for (int n = 0; n < frames; ++n) {
    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->sample_rate = SampleRate;
    frame->nb_samples = FrameSamples;
    av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout);
    if (av_frame_get_buffer(frame.get(), 0) < 0) return 0;
    for (int channel = 0; channel < 2; ++channel) {
      auto* samples = reinterpret_cast<float*>(frame->data[channel]);
      for (int i = 0; i < FrameSamples; ++i)
        samples[i] = 0.3f * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * (n * FrameSamples + i) / SampleRate));
    }
    frame->pts = static_cast<int64_t>(n) * FrameSamples;
    avcodec_send_frame(encoder.get(), frame.get());
    av_frame_unref(frame.get());
    drain();
  }
  avcodec_send_frame(encoder.get(), nullptr);
  drain();
  if (av_write_trailer(muxer.get()) < 0) return 0;
  return written;  // the file closes with the muxer
}

// The stream after the rewriter, fed `chunk` bytes at a time.
std::vector<uint8_t> Rewritten(const std::vector<uint8_t>& input, size_t chunk, int* timesDropped = nullptr) {
  TAC3PacketTimes rewriter;
  std::vector<uint8_t> output;
  for (size_t at = 0; at < input.size(); at += chunk) {
    rewriter.Append(input.data() + at, std::min(chunk, input.size() - at));
    const auto ready = rewriter.Ready();
    output.insert(output.end(), ready.begin(), ready.end());
    rewriter.Release();
  }
  rewriter.Finish();
  output.insert(output.end(), rewriter.Ready().begin(), rewriter.Ready().end());
  if (timesDropped != nullptr) *timesDropped = rewriter.TimesDropped();
  return output;
}

// The decoded sound's frame times, in seconds.
std::vector<double> DecodedAudioTimes(const std::string& fileName) {
  std::vector<double> times;
  TInputPtr input = OpenMedia(fileName);
  if (!input) return times;
  DecodeFile(input.get(), [&](const AVStream& stream, const AVFrame& frame) {
    if (stream.codecpar->codec_type == AVMEDIA_TYPE_AUDIO) times.push_back(Seconds(frame.pts, stream.time_base));
  });
  return times;
}

class AC3PacketTimesTest : public ::testing::Test {
 protected:
  TTempDir Folder;
};

// 10 s of sound: long enough for frames to start within the last bytes of a
// packet, which the library's own output reads back as two frames with one
// time. Through the program's output every frame keeps its own time, on the
// 32 ms grid, and the file keeps its size.
TEST_F(AC3PacketTimesTest, EverySoundFrameReadsBackWithATimeOfItsOwn) {
  const std::string library = Folder.File("library.vob");
  const std::string program = Folder.File("program.vob");
  const int frames = WriteAC3ProgramStream(library, 10, TFileOutput::Library);
  ASSERT_GT(frames, 300);
  ASSERT_EQ(WriteAC3ProgramStream(program, 10, TFileOutput::Program), frames);

  EXPECT_FALSE(RepeatedAudioTimes(library).empty()) << "the muxer cut no frame in a way that misleads readers";
  EXPECT_EQ(CountAC3Packets(library).Untimed, 0);

  EXPECT_EQ(RepeatedAudioTimes(program), std::vector<double>{});
  const TAC3PacketCount packets = CountAC3Packets(program);
  EXPECT_GT(packets.Untimed, 0);
  EXPECT_LT(packets.Untimed, packets.Timed / 20);
  const std::vector<double> times = DecodedAudioTimes(program);
  ASSERT_EQ(times.size(), static_cast<size_t>(frames));
  for (size_t i = 1; i < times.size(); ++i)
    ASSERT_NEAR(times[i] - times[i - 1], double(FrameSamples) / SampleRate, 1.5 / 90000) << "frame " << i;
  EXPECT_EQ(ReadFileBytes(program).size(), ReadFileBytes(library).size());
}

// The muxer hands its bytes over in pieces of any size; the rewrite is the
// same for all of them and only takes times out.
TEST_F(AC3PacketTimesTest, TheRewriteDoesNotDependOnHowTheBytesArrive) {
  const std::string library = Folder.File("library.vob");
  ASSERT_GT(WriteAC3ProgramStream(library, 10, TFileOutput::Library), 0);
  const std::vector<uint8_t> input = ReadFileBytes(library);
  int dropped = 0;
  const std::vector<uint8_t> whole = Rewritten(input, input.size(), &dropped);
  ASSERT_EQ(whole.size(), input.size());
  EXPECT_GT(dropped, 0);
  size_t changed = 0;
  for (size_t i = 0; i < input.size(); ++i) changed += whole[i] != input[i] ? 1 : 0;
  EXPECT_GT(changed, 0u);
  EXPECT_LE(changed, static_cast<size_t>(dropped) * 6);  // a flag byte and the five time bytes
  for (const size_t chunk : {size_t{1}, size_t{5}, size_t{2047}, size_t{2048}, size_t{32768}}) {
    SCOPED_TRACE(chunk);
    int droppedInChunks = 0;
    EXPECT_TRUE(Rewritten(input, chunk, &droppedInChunks) == whole);
    EXPECT_EQ(droppedInChunks, dropped);
  }
}

// Bytes that are no program stream, or one that breaks off, pass unchanged.
TEST_F(AC3PacketTimesTest, WhatIsNoProgramStreamPassesUnchanged) {
  const std::string library = Folder.File("library.vob");
  ASSERT_GT(WriteAC3ProgramStream(library, 2, TFileOutput::Library), 0);
  const std::vector<uint8_t> stream = ReadFileBytes(library);
  const std::vector<uint8_t> text{'F', 'L', 'V', 1, 5, 0, 0, 0, 9, 0, 0, 0, 1, 0xBA, 0};
  std::vector<uint8_t> brokenOff(stream.begin(), stream.begin() + 3000);
  std::vector<uint8_t> garbageAfterPack(stream.begin(), stream.begin() + 2048);
  garbageAfterPack.insert(garbageAfterPack.end(), text.begin(), text.end());
  garbageAfterPack.insert(garbageAfterPack.end(), stream.begin() + 2048, stream.end());
  for (const auto& input : {text, brokenOff, garbageAfterPack}) {
    int dropped = -1;
    EXPECT_TRUE(Rewritten(input, 100, &dropped) == input);
    EXPECT_EQ(dropped, 0);
  }
}

// Frame sizes from the header, as the AC-3 standard's table gives them (in
// 16-bit words: 48 kHz twice the bit rate, 32 kHz three times, 44.1 kHz
// with a padding word on odd codes).
TEST(AC3FrameSizeTest, FollowsTheStandardsTable) {
  struct TCase {
    uint8_t RateAndSize, StreamInfo;
    size_t Bytes;
  } cases[] = {
      {0x00 | 30, 0x08 << 3, 1792},  // 48 kHz, 448 kbit/s
      {0x00 | 37, 0x08 << 3, 2560},  // 48 kHz, 640 kbit/s
      {0x40 | 0, 0x06 << 3, 138},    // 44.1 kHz, 32 kbit/s
      {0x40 | 31, 0x08 << 3, 1952},  // 44.1 kHz, 448 kbit/s, padded
      {0x80 | 20, 0x08 << 3, 1152},  // 32 kHz, 192 kbit/s
      {0xC0 | 20, 0x08 << 3, 0},     // reserved sample rate
      {0x00 | 38, 0x08 << 3, 0},     // no such size code
      {0x00 | 30, 0x09 << 3, 0},     // a later, unknown version
  };
  for (const TCase& c : cases) {
    const uint8_t header[6] = {0x0B, 0x77, 0x12, 0x34, c.RateAndSize, c.StreamInfo};
    EXPECT_EQ(AC3FrameSize(header), c.Bytes) << int(c.RateAndSize);
  }
  const uint8_t enhanced[6] = {0x0B, 0x77, 0x02, 0xFF, 0x00, 16 << 3};  // E-AC-3: 768 words less one
  EXPECT_EQ(AC3FrameSize(enhanced), 1536u);
  const uint8_t noSync[6] = {0x0B, 0x78, 0, 0, 30, 0x08 << 3};
  EXPECT_EQ(AC3FrameSize(noSync), 0u);
}

}  // namespace
}  // namespace vexmora::test
