// What reaches the disk: write failures, inputs that give nothing, and
// containers with rules of their own.
#include <gtest/gtest.h>

#include <filesystem>

#include "medialib/file_size_and_dates.h"
#include "tests/engine/conversion_support.h"
#include "tests/fixtures/file_size_limit.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/offset_fixtures.h"
#include "medialib/av_owners.h"

namespace vexmora::test {
namespace {

namespace fs = std::filesystem;
using OutputWriting = ConversionTest;

TEST_F(OutputWriting, AFailedWriteEndsTheRunWithAWriteError) {
  // Long enough for the output to pass the library's write buffer mid-run.
  TFlvParams params;
  params.VideoCodec = TFlvVideoCodec::None;
  params.DurationSeconds = 6;
  const std::string input = WriteFlv(params, Folder->File("six_seconds.flv"));
  const std::string output = Folder->File("full.wav");
  const TConversion complete = Convert(Task, {input}, output, nullptr);
  ASSERT_FALSE(complete.Fatal) << complete.Message;
  const int64_t size = GetFileSize(output);
  ASSERT_GT(size, 1000000);

  struct TCase {
    const char* Where;
    int64_t Room;  // bytes the disk takes
    const char* Message;
  } cases[] = {
      // The header is completed last: everything but the end fits.
      {"trailer", size - 8, "av_write_trailer(): Error while writing output (File too large)"},
      {"packets", 100000, "av_interleaved_write_frame(): Error while writing output (File too large)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Where);
    TConversion run;
    {
      TFileSizeLimit disk(static_cast<rlim_t>(c.Room));
      run = Convert(Task, {input}, output, nullptr);
    }
    ASSERT_TRUE(run.Started) << run.Message;
    EXPECT_TRUE(run.Fatal);
    EXPECT_FALSE(run.Finished);
    EXPECT_EQ(run.Message, c.Message);
    EXPECT_EQ(run.Terminations, 1);
  }
}

TEST_F(OutputWriting, AnInputThatDecodesToNothingFailsAndLeavesNoFile) {
  TFlvParams params;
  params.VideoCodec = TFlvVideoCodec::None;
  const std::string damaged = WriteFlvWithBlankPayloads(params, Folder->File("blank.flv"));
  const std::string output = Folder->File("blank.mp3");
  const TConversion run = Convert(Task, {damaged}, output, nullptr);
  ASSERT_TRUE(run.Started) << run.Message;
  EXPECT_TRUE(run.Fatal);
  EXPECT_FALSE(run.Finished);
  EXPECT_EQ(run.Message, "Nothing was converted: the input gave no frame that could be decoded");
  EXPECT_FALSE(fs::exists(output));
}

// A bitstream filter that rewrites the codec's header data: the muxer must
// describe the stream as the filter leaves it, or no player can decode it.
TEST_F(OutputWriting, ABitstreamFilterOnACopiedStreamGivesAPlayableFile) {
  const std::string output = Folder->File("annexb.mp4");
  const TConversion run = Convert(Task, {H264Aac}, output, [](TCustomFFmpeg& t) {
    t.SetVideoCodec("copy");
    t.SetOption("vbsf", "h264_mp4toannexb");
  });
  ASSERT_FALSE(run.Fatal) << run.Message;
  const TMediaSummary result = Summarize(output);
  EXPECT_EQ(result.VideoCodec, AV_CODEC_ID_H264);
  EXPECT_EQ(result.VideoFrames, Summarize(H264Aac).VideoFrames);
  EXPECT_EQ(DecodePicture(output, 30).Width, 320);
}

struct TCaption {
  double Start = 0, Duration = 0;  // seconds
  std::string Text;                // as the decoder gives it
};

// The codec of the first subtitle stream and its captions, decoded.
std::pair<AVCodecID, std::vector<TCaption>> Captions(const std::string& path) {
  std::pair<AVCodecID, std::vector<TCaption>> result{AV_CODEC_ID_NONE, {}};
  AVFormatContext* input = nullptr;
  if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0) return result;
  const TFormatInputPtr owned(input);
  avformat_find_stream_info(input, nullptr);
  const int stream = av_find_best_stream(input, AVMEDIA_TYPE_SUBTITLE, -1, -1, nullptr, 0);
  if (stream >= 0) {
    const AVCodecParameters* codec = input->streams[stream]->codecpar;
    const AVRational timeBase = input->streams[stream]->time_base;
    result.first = codec->codec_id;
    const AVCodec* decoder = avcodec_find_decoder(codec->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(context, codec);
    if (avcodec_open2(context, decoder, nullptr) >= 0) {
      const TPacketPtr packet(av_packet_alloc());
      while (av_read_frame(input, packet.get()) >= 0) {
        TSubtitle subtitle;
        int got = 0;
        if (packet->stream_index == stream &&
            avcodec_decode_subtitle2(context, subtitle.get(), &got, packet.get()) >= 0 && got) {
          TCaption caption{packet->pts * av_q2d(timeBase), packet->duration * av_q2d(timeBase), ""};
          for (unsigned i = 0; i < subtitle->num_rects; ++i)
            if (subtitle->rects[i]->ass != nullptr) caption.Text += subtitle->rects[i]->ass;
          // Players show nothing for the empty samples MP4 puts between captions.
          if (subtitle->num_rects > 0) result.second.push_back(caption);
        }
        av_packet_unref(packet.get());
      }
    }
    avcodec_free_context(&context);
  }
  return result;
}

// Captions of a Flash Video text track have no end: each stays until the
// next, the last one to the end of the file.
TEST_F(OutputWriting, CaptionsBecomeSubtitlesTheContainerTakes) {
  TFlvParams params;
  const std::string input = WriteFlvWithCaptions(
      params, {{0.4, "First caption"}, {1.2, "Second caption"}}, Folder->File("captions.flv"));
  struct TCase {
    const char* Extension;
    AVCodecID Subtitles;
  } cases[] = {{"mkv", AV_CODEC_ID_ASS}, {"mp4", AV_CODEC_ID_MOV_TEXT}, {"avi", AV_CODEC_ID_NONE}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Extension);
    const std::string output = Folder->File(std::string("captions_out.") + c.Extension);
    TLogCapture log(llWarning);
    const TConversion run = Convert(Task, {input}, output, [](TCustomFFmpeg& t) {
      t.SetVideoCodec("mpeg4");
      t.SetAudioCodec("libmp3lame");
    });
    ASSERT_FALSE(run.Fatal) << run.Message;
    EXPECT_NEAR(Summarize(output).Duration, 2.0, 0.2);
    const auto [codec, captions] = Captions(output);
    EXPECT_EQ(codec, c.Subtitles);
    if (c.Subtitles == AV_CODEC_ID_NONE) {
      EXPECT_TRUE(log.Contains("The subtitles are left out: the output format 'avi' cannot carry them"));
      continue;
    }
    ASSERT_EQ(captions.size(), 2u);
    EXPECT_NE(captions[0].Text.find("First caption"), std::string::npos) << captions[0].Text;
    EXPECT_NE(captions[1].Text.find("Second caption"), std::string::npos) << captions[1].Text;
    EXPECT_NEAR(captions[0].Start, 0.4, 0.05);
    EXPECT_NEAR(captions[0].Duration, 0.8, 0.05);
    EXPECT_NEAR(captions[1].Start, 1.2, 0.05);
    EXPECT_NEAR(captions[1].Start + captions[1].Duration, 2.0, 0.1);
  }
}

// DV takes one picture and sound format and interleaves them frame by frame;
// a long input must come out whole.
TEST_F(OutputWriting, DvTakesLongInputsWhole) {
  for (const double seconds : {10.0, 60.0}) {
    SCOPED_TRACE(seconds);
    TFlvParams params;
    params.DurationSeconds = seconds;
    params.Width = 160;
    params.Height = 120;
    const std::string input = WriteFlv(params, Folder->File("dv_source.flv"));
    const std::string output = Folder->File("long.dv");
    const TConversion run = Convert(Task, {input}, output, [](TCustomFFmpeg& t) {
      // The options the DV profile composes.
      t.SetVideoCodec("dvvideo");
      t.SetAudioCodec("pcm_s16le");
      t.SetAudioSampleRate(48000);
      t.SetAudioChannels(2);
      t.SetFrameRate("25");
      t.SetAspectRatio("5:4");
      t.SetOption("target", "pal-dv");
    });
    ASSERT_FALSE(run.Fatal) << run.Message;
    const TMediaSummary result = Summarize(output);
    EXPECT_EQ(result.Width, 720);
    EXPECT_EQ(result.Height, 576);
    EXPECT_NEAR(result.Duration, seconds, 0.2);
    EXPECT_NEAR(result.VideoFrames, seconds * 25, 2);
    EXPECT_NEAR(static_cast<double>(result.AudioSamples) / 48000, seconds, 0.1);
  }
}

}  // namespace
}  // namespace vexmora::test
