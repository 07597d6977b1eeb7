#include <gtest/gtest.h>

#include <optional>

#include "engine/codec_threads.h"
#include "tests/engine/engine_test_support.h"

namespace vexmora::test {
namespace {

struct TThreadCase {
  int Processors;
  int RunningTasks;
  std::optional<int> TaskThreads;  // the task's own count
  bool CodecUsesThreads;
  int Expected;
};

TEST(CodecThreads, RunningTasksShareTheProcessors) {
  const TThreadCase cases[] = {
      // A lone task has the whole machine: its codecs size their threads.
      {2, 1, std::nullopt, true, WholeMachine},
      {8, 1, std::nullopt, true, WholeMachine},
      {1, 1, std::nullopt, true, WholeMachine},
      // Tasks side by side split it, rounded to the nearest count.
      {2, 2, std::nullopt, true, 1},
      {4, 2, std::nullopt, true, 2},
      {8, 3, std::nullopt, true, 3},
      {6, 4, std::nullopt, true, 2},
      {4, 3, std::nullopt, true, 1},
      // Never fewer than one, however many tasks run.
      {2, 3, std::nullopt, true, 1},
      {2, 20, std::nullopt, true, 1},
      {0, 2, std::nullopt, true, 1},
      // A codec that cannot use threads keeps one.
      {8, 1, std::nullopt, false, 1},
      // The task's own count wins, also "0" (the library chooses) and one.
      {8, 1, 3, true, 3},
      {8, 1, 1, true, 1},
      {2, 2, 4, true, 4},
      {2, 1, 0, true, 0},
      {8, 1, 2, false, 2},
  };
  for (const TThreadCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Processors << " processors, " << c.RunningTasks << " tasks, own "
                                    << (c.TaskThreads ? std::to_string(*c.TaskThreads) : "none")
                                    << (c.CodecUsesThreads ? "" : ", single-threaded codec"));
    EXPECT_EQ(CodecThreadCount(c.TaskThreads, CodecThreadShare(c.Processors, c.RunningTasks), c.CodecUsesThreads),
              c.Expected);
  }
}

TEST(CodecThreads, NoShareMeansOneThread) {
  EXPECT_EQ(CodecThreadCount(std::nullopt, std::nullopt, true), 1);
  EXPECT_EQ(CodecThreadCount(5, std::nullopt, true), 5);
}

TEST(CodecThreads, WhichCodecsCanUseThreads) {
  const std::pair<const char*, bool> encoders[] = {
      {"libx264", true}, {"mpeg4", true}, {"mpeg2video", true}, {"dvvideo", true},
      {"flv", false},    {"wmv2", false}, {"libmp3lame", false}, {"aac", false}};
  for (const auto& [name, threads] : encoders) {
    SCOPED_TRACE(name);
    EXPECT_EQ(CodecUsesThreads(avcodec_find_encoder_by_name(name)), threads);
  }
  EXPECT_TRUE(CodecUsesThreads(avcodec_find_decoder(AV_CODEC_ID_H264)));
  EXPECT_FALSE(CodecUsesThreads(avcodec_find_decoder(AV_CODEC_ID_FLV1)));
  EXPECT_FALSE(CodecUsesThreads(nullptr));
}

// Encoders get workers of their own only where the task has processors to
// spare: batches sharing a busy machine run as before.
TEST(CodecThreads, EncodersGetWorkersOnlyWithMoreThanOneProcessorsShare) {
  struct TWorkersCase {
    std::optional<int> Share;
    int Processors;
    bool Expected;
  };
  const TWorkersCase cases[] = {
      {WholeMachine, 2, true}, {WholeMachine, 8, true}, {WholeMachine, 1, false},
      {2, 4, true},            {3, 8, true},            {1, 2, false},
      {1, 8, false},           {std::nullopt, 8, false},
  };
  for (const TWorkersCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "share " << (c.Share ? std::to_string(*c.Share) : "none") << ", "
                                    << c.Processors << " processors");
    EXPECT_EQ(EncodesOnWorkers(c.Share, c.Processors), c.Expected);
  }
}

using TaskCodecThreads = EngineTest;

TEST_F(TaskCodecThreads, TheTasksOwnThreadCountDecidesOnWorkersFirst) {
  EXPECT_FALSE(Task.EncodesOnWorkers());  // no share granted
  Task.GrantedCodecThreads = 2;
  EXPECT_TRUE(Task.EncodesOnWorkers());
  Task.GrantedCodecThreads = 1;
  EXPECT_FALSE(Task.EncodesOnWorkers());
  Task.Fthread_count = 3;
  EXPECT_TRUE(Task.EncodesOnWorkers());
  Task.ResetTask();
  ASSERT_TRUE(Task.SetLibraryOption("threads", "1"));
  Task.GrantedCodecThreads = 4;
  EXPECT_FALSE(Task.EncodesOnWorkers());
}

TEST_F(TaskCodecThreads, OwnCountComesFromTheThreadsOptionOrTheThreadCount) {
  EXPECT_EQ(Task.OwnCodecThreads(), std::nullopt);
  const AVCodec* x264 = avcodec_find_encoder_by_name("libx264");
  const AVCodec* flv = avcodec_find_encoder_by_name("flv");
  const AVCodec* h264 = avcodec_find_decoder(AV_CODEC_ID_H264);
  EXPECT_EQ(Task.EncoderThreads(x264), 1);  // no share granted
  Task.GrantedCodecThreads = 4;
  EXPECT_EQ(Task.EncoderThreads(x264), 4);
  EXPECT_EQ(Task.DecoderThreads(h264), 4);
  EXPECT_EQ(Task.EncoderThreads(flv), 1);
  Task.GrantedCodecThreads = WholeMachine;
  EXPECT_EQ(Task.EncoderThreads(x264), WholeMachine);
  EXPECT_EQ(Task.EncoderThreads(flv), 1);

  Task.Fthread_count = 3;
  EXPECT_EQ(Task.OwnCodecThreads(), 3);
  EXPECT_EQ(Task.EncoderThreads(x264), 3);

  ASSERT_TRUE(Task.SetLibraryOption("threads", "2"));
  EXPECT_EQ(Task.OwnCodecThreads(), 2);
  EXPECT_EQ(Task.EncoderThreads(flv), 2);

  Task.ResetTask();
  EXPECT_EQ(Task.OwnCodecThreads(), std::nullopt);
  EXPECT_EQ(Task.GrantedCodecThreads, std::nullopt);
  ASSERT_TRUE(Task.SetLibraryOption("threads", "1"));
  Task.GrantedCodecThreads = 4;
  EXPECT_EQ(Task.EncoderThreads(x264), 1);
}

TEST_F(TaskCodecThreads, ClipsDecodeWithOneThreadAndEncodeWithTheShare) {
  const AVCodec* x264 = avcodec_find_encoder_by_name("libx264");
  const AVCodec* h264 = avcodec_find_decoder(AV_CODEC_ID_H264);
  Task.GrantedCodecThreads = 2;
  Task.SetOption("t", "1.5");
  EXPECT_EQ(Task.DecoderThreads(h264), 1);
  EXPECT_EQ(Task.EncoderThreads(x264), 2);
  Task.Fthread_count = 2;  // the task's own count still wins
  EXPECT_EQ(Task.DecoderThreads(h264), 2);
}

}  // namespace
}  // namespace vexmora::test
