/*
 * Converts two small fixture clips through TCustomFFmpeg and reads the written files back to check
 * their codecs, sizes, timing and stream counts. Three tests go through Convert, which resets the
 * fixture's Task, applies a settings callback before the output is added, and runs it. The other
 * two drive Task by hand, one because it needs a setting after AddOutputFile, the other to install
 * its own progress callback. Outputs go to the suite's shared Folder and some names are reused, so
 * a result has to be read before the next run writes over it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <thread>
#include <tuple>

#include "engine/codec_threads.h"
#include "medialib/loader.h"
#include "medialib/file_size_and_dates.h"
#include "tests/engine/conversion_support.h"
#include "tests/fixtures/file_contents.h"
#include "tests/fixtures/flv_fixtures.h"
#include "tests/fixtures/temp_dir.h"
#include "medialib/av_owners.h"

namespace vexmora::test {
namespace {

using Conversion = ConversionTest;

// One row of the table: the settings to apply and what the output must then hold. Audio-only rows
// use AV_CODEC_ID_NONE and a size of 0x0, the values a TMediaSummary starts with, so the same
// comparisons serve them too.
struct TTarget {
  const char* Name;
  const char* Extension;
  std::function<void(TCustomFFmpeg&)> Configure;
  AVCodecID Video, Audio;
  int Width, Height, SampleRate, Channels;
  // Zero leaves the tag unchecked.
  uint32_t VideoTag = 0;
};

TEST_F(Conversion, EveryOutputKindReadsBackAsConfigured) {
  // Rows with an empty Configure expect the codecs to follow from the output name alone; the vcd
  // row expects codecs and picture size to follow from the target option.
  const TTarget targets[] = {
      {"flv", "flv", [](TCustomFFmpeg&) {}, AV_CODEC_ID_FLV1, AV_CODEC_ID_MP3, 320, 240, 44100, 2},
      {"mp4", "mp4", [](TCustomFFmpeg& t) { t.SetVideoCodec("libx264"); t.SetAudioCodec("aac"); },
       AV_CODEC_ID_H264, AV_CODEC_ID_AAC, 320, 240, 44100, 2},
      {"avi", "avi",
       [](TCustomFFmpeg& t) { t.SetVideoCodec("mpeg4"); t.SetVideoTag("DIVX"); t.SetAudioCodec("libmp3lame"); },
       AV_CODEC_ID_MPEG4, AV_CODEC_ID_MP3, 320, 240, 44100, 2, MKTAG('D', 'I', 'V', 'X')},
      {"wmv", "wmv", [](TCustomFFmpeg& t) { t.SetVideoCodec("wmv2"); t.SetAudioCodec("wmav2"); },
       AV_CODEC_ID_WMV2, AV_CODEC_ID_WMAV2, 320, 240, 44100, 2},
      {"mkv", "mkv", [](TCustomFFmpeg& t) { t.SetVideoCodec("libx264"); t.SetAudioCodec("libvorbis"); },
       AV_CODEC_ID_H264, AV_CODEC_ID_VORBIS, 320, 240, 44100, 2},
      {"3gp", "3gp",
       [](TCustomFFmpeg& t) {
         t.SetVideoCodec("h263");
         // Baseline H.263 knows only a few fixed picture sizes; 176x144 is one of them, the
         // source's 320x240 is not.
         t.SetFrameSize("176x144");
         t.SetAudioCodec("aac");
         t.SetAudioSampleRate(8000);
         t.SetAudioChannels(1);
       },
       AV_CODEC_ID_H263, AV_CODEC_ID_AAC, 176, 144, 8000, 1},
      {"vcd", "mpg", [](TCustomFFmpeg& t) { t.SetOption("target", "vcd"); }, AV_CODEC_ID_MPEG1VIDEO,
       AV_CODEC_ID_MP2, 352, 288, 44100, 2},
      {"mp3", "mp3", [](TCustomFFmpeg&) {}, AV_CODEC_ID_NONE, AV_CODEC_ID_MP3, 0, 0, 44100, 2},
      {"wav", "wav", [](TCustomFFmpeg&) {}, AV_CODEC_ID_NONE, AV_CODEC_ID_PCM_S16LE, 0, 0, 44100, 2},
  };
  for (const std::string& input : {Flv1Mp3, H264Aac}) {
    const TMediaSummary source = Summarize(input);
    for (const TTarget& target : targets) {
      SCOPED_TRACE(testing::Message() << std::filesystem::path(input).filename() << " -> " << target.Name);
      const std::string output = Folder->File(std::string("out_") + target.Name + "." + target.Extension);
      const TConversion run = Convert(Task, {input}, output, target.Configure);
      ASSERT_TRUE(run.Started) << run.Message;
      ASSERT_FALSE(run.Fatal) << run.Message;
      EXPECT_TRUE(run.Finished);
      const TMediaSummary result = Summarize(output);
      ASSERT_TRUE(result.Opened);
      EXPECT_EQ(result.VideoCodec, target.Video);
      EXPECT_EQ(result.AudioCodec, target.Audio);
      EXPECT_EQ(result.Width, target.Width);
      EXPECT_EQ(result.Height, target.Height);
      EXPECT_EQ(result.SampleRate, target.SampleRate);
      EXPECT_EQ(result.Channels, target.Channels);
      if (target.VideoTag != 0) {
        EXPECT_EQ(result.VideoTag, target.VideoTag);
      }
      // Encoders pad sound to whole frames, so durations differ a little: one AAC frame of 1024
      // samples at 8000 Hz already lasts 0.128 s.
      EXPECT_NEAR(result.Duration, source.Duration, 0.2);
      if (target.Video != AV_CODEC_ID_NONE) {
        // The starts are compared with each other, not with zero, because a container may delay
        // both streams alike.
        EXPECT_NEAR(result.VideoStart, result.AudioStart, 0.1);
        EXPECT_GE(result.VideoFrames, 45);
      }
      // Samples are counted per channel: 88200 at 44100 Hz make 2 s, in stereo too. Counting
      // decoded sound catches a file whose header gives the right duration but whose audio is cut
      // short.
      EXPECT_NEAR(static_cast<double>(result.AudioSamples) / result.SampleRate, source.Duration, 0.2);
    }
  }
}

TEST_F(Conversion, NewAudioAddsAStreamToTheLastOutput) {
  const std::string output = Folder->File("two_audio.mkv");
  TConversion run;
  ASSERT_TRUE(TFFmpegLoader::Instance().Load(ConverterLibraries));
  Task.ResetTask();
  Task.Fverbose = -1;
  ASSERT_TRUE(Task.AddInputFile(Flv1Mp3));
  Task.SetVideoCodec("mpeg4");
  Task.SetAudioCodec("libvorbis");
  ASSERT_GT(Task.AddOutputFile(output), 0);
  // The codec has to be chosen before newaudio, which takes it for the stream it adds. The first
  // audio stream was set up by AddOutputFile and keeps Vorbis.
  Task.SetAudioCodec("libmp3lame");
  Task.SetOption("newaudio", "");
  Task.StartConvert(false);
  ASSERT_FALSE(Task.FatalException()) << Task.FatalMessage();
  AVFormatContext* input = nullptr;
  ASSERT_EQ(avformat_open_input(&input, output.c_str(), nullptr, nullptr), 0);
  // Takes over the context at once, so it is closed even when an assertion below leaves the test.
  const TFormatInputPtr owned(input);
  ASSERT_EQ(input->nb_streams, 3u);
  EXPECT_EQ(input->streams[1]->codecpar->codec_id, AV_CODEC_ID_VORBIS);
  EXPECT_EQ(input->streams[2]->codecpar->codec_id, AV_CODEC_ID_MP3);
}

TEST_F(Conversion, AudioOnlyOutputReportsNoFrames) {
  std::vector<std::tuple<int, int, float>> reports;
  ASSERT_TRUE(TFFmpegLoader::Instance().Load(ConverterLibraries));
  Task.ResetTask();
  Task.Fverbose = -1;
  ASSERT_TRUE(Task.AddInputFile(Flv1Mp3));
  ASSERT_GT(Task.AddOutputFile(Folder->File("only.mp3")), 0);
  // Without a pause between reports, even this short run yields some.
  Task.ReportInterval = 0;
  Task.FOnProgress = [&](TCustomFFmpeg*, int, int frame, int fps, float quality, float, int64_t, int64_t, int64_t) {
    reports.emplace_back(frame, fps, quality);
  };
  Task.StartConvert(false);
  // With no reports the loop below would check nothing and still pass.
  ASSERT_FALSE(reports.empty());
  for (const auto& [frame, fps, quality] : reports) {
    EXPECT_EQ(frame, -1);
    EXPECT_EQ(fps, -1);
    EXPECT_FLOAT_EQ(quality, -1.0f);
  }
}

TEST_F(Conversion, TwoPassEncodingWritesAndReadsItsLog) {
  // Both passes share this prefix, so the second finds the log the first wrote; the passes must
  // run in this order.
  const std::string prefix = Folder->File("passlog");
  for (const char* pass : {"1", "2"}) {
    SCOPED_TRACE(pass);
    const TConversion run = Convert(Task, {Flv1Mp3}, Folder->File(std::string("pass") + pass + ".avi"),
                                    [&](TCustomFFmpeg& t) {
                                      t.SetVideoCodec("mpeg4");
                                      t.SetOption("b", "300000");
                                      t.SetOption("pass", pass);
                                      t.SetOption("passlogfile", prefix);
                                    });
    ASSERT_FALSE(run.Fatal) << run.Message;
    EXPECT_GT(GetFileSize(prefix + "-0.log"), 0);
  }
}

// The thread count libx264 wrote into its settings message in the stream, or
// -1 when there is none.
int X264Threads(const std::string& fileName) {
  const std::string bytes = ReadWholeFile(fileName);
  // The leading space keeps the search from stopping at names that end the same way, such as
  // lookahead_threads=.
  const size_t at = bytes.find(" threads=");
  // Skips the 9 characters of the search text; atoi then stops at the first non-digit, so "
  // threads=3 lookahead" gives 3.
  return at == std::string::npos ? -1 : std::atoi(bytes.c_str() + at + 9);
}

TEST_F(Conversion, CodecThreadsReachTheEncoderAndLeaveStreamsAndDurationAlone) {
  struct TThreads {
    const char* Name;
    int Granted;
    const char* OwnOption;  // the task's "threads" library option
    int Expected;           // threads libx264 ran with
  };
  // A task alone leaves the count to libx264, which takes more threads than
  // there are processors.
  const int processors = ProcessorCount();
  // Integer division rounds down: 8 processors give 12 threads, 3 give 4.
  const int wholeMachine = processors > 1 ? processors * 3 / 2 : 1;
  // The first row is the reference for the others. In the last, the task's own option of 1 must
  // win over the 2 granted threads.
  const TThreads runs[] = {{"one", 1, nullptr, 1},
                           {"granted", 2, nullptr, 2},
                           {"whole machine", WholeMachine, nullptr, wholeMachine},
                           {"own", 2, "1", 1}};
  // The H.264 input is decoded with frame threads when threads are granted;
  // the clip stops in the middle while decoded pictures are still in flight.
  for (const char* length : {"", "1.2"}) {
    // Starts afresh for each length, so a clip is never compared with the full conversion.
    TMediaSummary first;
    for (const TThreads& run : runs) {
      SCOPED_TRACE(testing::Message() << run.Name << (*length != 0 ? ", clip" : ""));
      const std::string output = Folder->File(std::string("threads_") + run.Name + ".mp4");
      const TConversion result = Convert(Task, {H264Aac}, output, [&](TCustomFFmpeg& t) {
        t.SetVideoCodec("libx264");
        t.SetAudioCodec("aac");
        if (*length != 0) t.SetOption("t", length);
        t.GrantedCodecThreads = run.Granted;
        if (run.OwnOption != nullptr) {
          // A failed assertion here leaves only the lambda; the conversion still runs.
          ASSERT_TRUE(t.SetLibraryOption("threads", run.OwnOption));
        }
      });
      ASSERT_FALSE(result.Fatal) << result.Message;
      EXPECT_EQ(X264Threads(output), run.Expected);
      const TMediaSummary summary = Summarize(output);
      ASSERT_TRUE(summary.Opened);
      if (!first.Opened) {
        first = summary;
        // At 25 pictures a second, 1.2 s hold 30; the bound allows one less.
        EXPECT_GE(summary.VideoFrames, *length != 0 ? 29 : 49);
        continue;
      }
      EXPECT_EQ(summary.VideoCodec, first.VideoCodec);
      EXPECT_EQ(summary.AudioCodec, first.AudioCodec);
      EXPECT_EQ(summary.Width, first.Width);
      EXPECT_EQ(summary.Height, first.Height);
      EXPECT_EQ(summary.SampleRate, first.SampleRate);
      EXPECT_EQ(summary.Channels, first.Channels);
      // Exact equality shows that pictures still inside the decoder's threads at the end are
      // neither lost nor added. Packet sizes are not compared, since libx264 may encode
      // differently with another thread count.
      EXPECT_EQ(summary.VideoFrames, first.VideoFrames);
      EXPECT_EQ(summary.AudioSamples, first.AudioSamples);
      EXPECT_DOUBLE_EQ(summary.Duration, first.Duration);
      EXPECT_DOUBLE_EQ(summary.VideoStart, first.VideoStart);
    }
  }
}

}  // namespace
}  // namespace vexmora::test
