#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "medialib/loader.h"
#include "medialib/file_size_and_dates.h"
#include "platform/main_thread.h"
#include "tests/engine/conversion_support.h"
#include "tests/fixtures/flv_fixtures.h"

namespace vexmora::test {
namespace {

using JoinAndRunControl = ConversionTest;

TEST_F(JoinAndRunControl, ThreeInputsJoinIntoOneOutput) {
  const std::string output = Folder->File("joined.avi");
  const TConversion run = Convert(Task, {Flv1Mp3, H264Aac, Flv1Mp3}, output,
                                  [](TCustomFFmpeg& t) {
                                    t.ReportInterval = 0;  // a report after every packet
                                    t.SetVideoCodec("mpeg4");
                                    t.SetAudioCodec("libmp3lame");
                                  },
                                  true);
  ASSERT_FALSE(run.Fatal) << run.Message;
  EXPECT_TRUE(Task.FJoinMode);
  const TMediaSummary result = Summarize(output);
  EXPECT_NEAR(result.Duration, 6.0, 0.3);
  EXPECT_TRUE(result.MonotonicVideo);
  EXPECT_NEAR(result.VideoFrames, 150, 4);
  ASSERT_FALSE(run.ProgressFileIndexes.empty());
  EXPECT_EQ(run.ProgressFileIndexes.back(), -1);
  std::vector<int> order;
  for (int index : run.ProgressFileIndexes)
    if (order.empty() || order.back() != index) order.push_back(index);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, -1}));
}

TEST_F(JoinAndRunControl, SecondOutputInJoinModeIsRefused) {
  ASSERT_TRUE(TFFmpegLoader::Instance().Load(ConverterLibraries));
  Task.ResetTask();
  ASSERT_TRUE(Task.AddInputFile(Flv1Mp3));
  ASSERT_TRUE(Task.AddInputFile(H264Aac));
  EXPECT_EQ(Task.AddOutputFile(Folder->File("a.avi"), true), 2);
  EXPECT_EQ(Task.AddOutputFile(Folder->File("b.avi")), -1);
  EXPECT_EQ(Task.LastErrMsg(), "Cannot join more than one output file.");
}

// A longer input so that a run is still going when the test acts on it.
std::string LongInput(const std::string& folder) {
  TFlvParams params;
  params.DurationSeconds = 20;
  params.Width = 320;
  params.Height = 240;
  return WriteFlv(params, folder + "/long.flv");
}

// Pauses and resumes a run on its thread, then stops it: the pause holds
// the progress, the stop keeps what was converted.
void PauseResumeAndStop(TCustomFFmpeg& task, const std::string& input, const std::string& output,
                        std::optional<int> granted) {
  task.ResetTask();
  task.Fverbose = -1;
  ASSERT_TRUE(task.AddInputFile(input));
  task.SetVideoCodec("libx264");
  ASSERT_GT(task.AddOutputFile(output), 0);
  task.ReportInterval = 0;
  task.GrantedCodecThreads = granted;
  // Reports come at the end of a packet and the pause is looked at before the
  // next one, so a pause asked for in the fifth report holds the count at 5.
  constexpr int PausedAt = 5;
  std::atomic<int> progress{0};
  std::atomic<bool> paused{false};
  std::atomic<int> terminations{0};
  task.FOnProgress = [&](TCustomFFmpeg* sender, int, int, int, float, float, int64_t, int64_t, int64_t) {
    if (++progress == PausedAt) {
      sender->Pause();
      paused = true;
    }
  };
  task.FOnTerminate = [&](TCustomFFmpeg*) { ++terminations; };
  ASSERT_TRUE(task.StartConvert(true));
  TMainThreadDispatcher::Instance().WaitUntil([&] { return paused.load() || terminations > 0; });
  ASSERT_TRUE(paused) << "the run ended before its fifth report";

  // Time for a worker that ignored the pause to show it.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(progress, PausedAt);
  task.Resume();
  TMainThreadDispatcher::Instance().WaitUntil([&] { return progress >= PausedAt + 5 || terminations > 0; });
  EXPECT_GE(progress, PausedAt + 5);

  task.Stop(true);
  EXPECT_EQ(terminations, 1);
  EXPECT_FALSE(task.Finished());
  EXPECT_FALSE(task.FatalException());
  task.FOnProgress = nullptr;
  task.FOnTerminate = nullptr;
  const TMediaSummary result = Summarize(output);
  ASSERT_TRUE(result.Opened);
  EXPECT_GT(result.VideoFrames, 0);
  EXPECT_GT(result.AudioSamples, 0);
  EXPECT_LT(result.Duration, 19.0);
}

// Alone on the machine the encoders run on workers of their own; a run
// paused or stopped holds or ends them as well.
TEST_F(JoinAndRunControl, StopWritesTheTrailerAndPauseHoldsProgress) {
  ASSERT_TRUE(TFFmpegLoader::Instance().Load(ConverterLibraries));
  const std::string input = LongInput(Folder->Path());
  for (const std::optional<int> granted : {std::optional<int>(), std::optional<int>(2)}) {
    SCOPED_TRACE(granted ? "encoders on workers" : "encoders in the run's thread");
    PauseResumeAndStop(Task, input, Folder->File(granted ? "stopped_workers.mp4" : "stopped.mp4"), granted);
  }
}

TEST_F(JoinAndRunControl, StartWithoutOutputEndsAtOnceWithItsMessage) {
  ASSERT_TRUE(TFFmpegLoader::Instance().Load(ConverterLibraries));
  Task.ResetTask();
  ASSERT_TRUE(Task.AddInputFile(Flv1Mp3));
  int terminations = 0;
  Task.FOnTerminate = [&](TCustomFFmpeg*) { ++terminations; };
  EXPECT_FALSE(Task.StartConvert(true));
  EXPECT_EQ(terminations, 1);
  EXPECT_TRUE(Task.FatalException());
  EXPECT_EQ(Task.FatalMessage(), "At least one output file must be specified");
  EXPECT_EQ(Task.nb_input_files(), 0);
  EXPECT_FALSE(Task.StartConvert(true));  // an ended task does not start again
  EXPECT_EQ(terminations, 1);
}

TEST_F(JoinAndRunControl, CancelOfATaskThatNeverRanEndsItOnce) {
  ASSERT_TRUE(TFFmpegLoader::Instance().Load(ConverterLibraries));
  Task.ResetTask();
  ASSERT_TRUE(Task.AddInputFile(Flv1Mp3));
  std::atomic<int> terminations{0};
  TThreadId deliveredIn;
  Task.FOnTerminate = [&](TCustomFFmpeg*) {
    deliveredIn = CurrentThreadId();
    ++terminations;
  };
  Task.Cancel(true);
  Task.Cancel(true);
  EXPECT_EQ(terminations, 1);
  EXPECT_NE(deliveredIn, CurrentThreadId());
}

TEST_F(JoinAndRunControl, EncoderThatCannotOpenEndsTheRunCleanly) {
  const std::string output = Folder->File("h263.avi");
  // H.263 only takes a few fixed picture sizes.
  const TConversion run = Convert(Task, {Flv1Mp3}, output, [](TCustomFFmpeg& t) {
    t.SetVideoCodec("h263");
    t.SetFrameSize("300x200");
  });
  ASSERT_TRUE(run.Started) << run.Message;
  EXPECT_TRUE(run.Fatal);
  // The message names the encoder and the size it was asked for.
  EXPECT_EQ(run.Message,
            "Error while opening encoder for output stream #0.0 (Video) - maybe incorrect parameters "
            "such as bit_rate, rate, width or height (h263: the picture is 300x200)");
  EXPECT_EQ(run.Terminations, 1);
  EXPECT_FALSE(std::filesystem::exists(output));
  EXPECT_EQ(Task.nb_input_files(), 0);

  // A pad that makes a size the encoder does not take, and a scale that is
  // no size: the message says which settings made the picture.
  const TConversion padded = Convert(Task, {Flv1Mp3}, Folder->File("padded.avi"), [](TCustomFFmpeg& t) {
    t.SetVideoCodec("h263");
    t.SetPadLeft(32);
  });
  EXPECT_TRUE(padded.Fatal);
  EXPECT_NE(padded.Message.find("(h263: the picture is 352x240 after pad left 32)"), std::string::npos)
      << padded.Message;
  const TConversion scaled = Convert(Task, {Flv1Mp3}, Folder->File("scaled.avi"), [](TCustomFFmpeg& t) {
    t.SetCropTop(20);
    t.SetPadRight(8);
    t.SetVideoFilters("scale=big");
  });
  EXPECT_TRUE(scaled.Fatal);
  EXPECT_EQ(scaled.Message.rfind("Error opening filters", 0), 0u) << scaled.Message;
  EXPECT_NE(scaled.Message.find("after crop top 20, pad right 8, filters scale=big)"), std::string::npos)
      << scaled.Message;
}

TEST_F(JoinAndRunControl, BadInputsNeverCrashHangOrLeaveEmptyFiles) {
  const std::string missing = Folder->File("missing.flv");
  TConversion run = Convert(Task, {missing}, Folder->File("x.avi"), nullptr);
  EXPECT_FALSE(run.Started);
  EXPECT_EQ(run.Message, missing + ": no such file or directory");

  const std::string random = WriteFlvFixture(TFlvFixture::RandomBytes, Folder->Path());
  run = Convert(Task, {random}, Folder->File("x.avi"), nullptr);
  EXPECT_FALSE(run.Started);
  EXPECT_EQ(run.Message, random + ": Error while parsing header");

  run = Convert(Task, {Flv1Mp3}, Folder->File("x.xyz"), nullptr);
  EXPECT_FALSE(run.Started);
  EXPECT_EQ(run.Message, "Unable to find a suitable output format for '" + Folder->File("x.xyz") + "'");
  EXPECT_FALSE(std::filesystem::exists(Folder->File("x.xyz")));

  const std::string truncated = WriteFlvFixture(TFlvFixture::Truncated, Folder->Path());
  const std::string fromTruncated = Folder->File("truncated.avi");
  run = Convert(Task, {truncated}, fromTruncated, [](TCustomFFmpeg& t) { t.SetVideoCodec("mpeg4"); });
  EXPECT_FALSE(run.Fatal) << run.Message;
  EXPECT_TRUE(run.Finished);
  EXPECT_GT(Summarize(fromTruncated).VideoFrames, 10);

  // Damage packet data in the middle of a file (headers stay intact).
  const std::string corrupt = Folder->File("corrupt.flv");
  std::filesystem::copy_file(Flv1Mp3, corrupt, std::filesystem::copy_options::overwrite_existing);
  {
    std::fstream file(corrupt, std::ios::in | std::ios::out | std::ios::binary);
    const auto size = static_cast<std::streamoff>(std::filesystem::file_size(corrupt));
    for (std::streamoff position = size / 3; position < size * 2 / 3; position += 97) {
      file.seekp(position);
      file.put(static_cast<char>(0xA5));
    }
  }
  const std::string fromCorrupt = Folder->File("corrupt.avi");
  run = Convert(Task, {corrupt}, fromCorrupt, [](TCustomFFmpeg& t) { t.SetVideoCodec("mpeg4"); });
  EXPECT_FALSE(run.Fatal) << run.Message;
  EXPECT_GT(GetFileSize(fromCorrupt), 0);
}

}  // namespace
}  // namespace vexmora::test
