#include "medialib/logger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <mutex>
#include <thread>
#include <vector>

#include "medialib/ffmpeg.h"
#include "medialib/loader.h"
#include "platform/main_thread.h"
#include "platform/worker_thread.h"

namespace vexmora {
namespace {

struct TDelivered {
  const void* Sender;
  uint32_t ThreadID;
  TLogLevel Level;
  std::string Text;
  bool InMainThread;
};

// Collects what the logger delivers and puts the process-wide logger back as
// it was afterwards.
class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TFFmpegLoader::Instance().Load(avUtil)) << TFFmpegLoader::Instance().LastErrMsg();
    Logger().SetOnLog([this](const void* sender, uint32_t thread, TLogLevel level,
                             const std::string& text) {
      std::lock_guard<std::mutex> guard(FLock);
      FLines.push_back({sender, thread, level, text,
                        TMainThreadDispatcher::Instance().IsMainThread()});
    });
  }
  void TearDown() override {
    Logger().SetOnLog(nullptr);
    Logger().SetTriggerEventInMainThread(true);
    Logger().SetLogLevel(llInfo);
  }

  static TFFLogger& Logger() { return TFFLogger::Instance(); }

  std::vector<TDelivered> Lines() {
    std::lock_guard<std::mutex> guard(FLock);
    return FLines;
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (const auto& line : Lines()) texts.push_back(line.Text);
    return texts;
  }

 private:
  std::mutex FLock;
  std::vector<TDelivered> FLines;
};

TEST_F(LoggerTest, LevelFilterLetsVerboseThroughAtEveryLevelButQuiet) {
  struct TCase {
    TLogLevel Level;
    TLogLevel Message;
    bool Delivered;
  } cases[] = {
      {llWarning, llError, true},   {llWarning, llWarning, true}, {llWarning, llInfo, false},
      {llWarning, llVerbose, true}, {llWarning, llDebug, false},  {llError, llVerbose, true},
      {llQuiet, llPanic, false},    {llQuiet, llVerbose, false},  {llQuiet, llQuiet, true},
      {llDebug, llDebug, true},     {llInfo, llVerbose, true},    {llPanic, llFatal, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.Level << ", message " << c.Message);
    Logger().SetLogLevel(c.Level);
    const size_t before = Lines().size();
    Logger().Log(this, c.Message, "line");
    EXPECT_EQ(Lines().size() - before, c.Delivered ? 1u : 0u);
  }
}

TEST_F(LoggerTest, QuietLogLevelDeliversNothingOfTheUsualLevels) {
  Logger().SetLogLevel(llQuiet);
  for (TLogLevel level : {llPanic, llFatal, llError, llWarning, llInfo, llVerbose, llDebug})
    Logger().Log(this, level, "line");
  EXPECT_TRUE(Lines().empty());
}

TEST_F(LoggerTest, LogCarriesSenderThreadLevelAndFormattedText) {
  Logger().Log(this, llError, "%s #%d", "stream", 3);
  ASSERT_EQ(Lines().size(), 1u);
  const TDelivered line = Lines()[0];
  EXPECT_EQ(line.Sender, this);
  EXPECT_EQ(line.ThreadID, CurrentThreadID());
  EXPECT_EQ(line.Level, llError);
  EXPECT_EQ(line.Text, "stream #3");
}

TEST_F(LoggerTest, WorkerLinesReachTheHandlerInTheMainThreadOrAtOnce) {
  for (bool inMain : {true, false}) {
    SCOPED_TRACE(inMain);
    Logger().SetTriggerEventInMainThread(inMain);
    std::atomic<bool> done{false};
    uint32_t workerId = 0;
    TWorkerThread worker([&] {
      workerId = CurrentThreadID();
      Logger().Log(this, llError, "from worker");
      done = true;
    });
    TMainThreadDispatcher::Instance().WaitUntil([&] { return done.load(); });
    worker.Join();
    ASSERT_FALSE(Lines().empty());
    EXPECT_EQ(Lines().back().Text, "from worker");
    EXPECT_EQ(Lines().back().ThreadID, workerId);
    EXPECT_EQ(Lines().back().InMainThread, inMain);
  }
}

TEST_F(LoggerTest, LibraryMessagesAreJoinedIntoLinesPerThread) {
  av_log(nullptr, AV_LOG_ERROR, "abc");
  EXPECT_TRUE(Lines().empty());
  av_log(nullptr, AV_LOG_ERROR, "def\nsecond\nthi");
  av_log(nullptr, AV_LOG_ERROR, "rd\n");
  ASSERT_EQ(Texts(), (std::vector<std::string>{"abcdef", "second", "third"}));
  EXPECT_EQ(Lines()[0].Sender, &Logger());
  EXPECT_EQ(Lines()[0].Level, llError);
}

TEST_F(LoggerTest, PartsFromTwoThreadsStayApart) {
  std::barrier step(2);
  std::atomic<int> finished{0};
  auto speaker = [&](const char* first, const char* second) {
    av_log(nullptr, AV_LOG_WARNING, "%s", first);
    step.arrive_and_wait();  // both threads have a pending part now
    av_log(nullptr, AV_LOG_WARNING, "%s\n", second);
    ++finished;
  };
  TWorkerThread a([&] { speaker("a1", "a2"); });
  TWorkerThread b([&] { speaker("b1", "b2"); });
  TMainThreadDispatcher::Instance().WaitUntil([&] { return finished == 2; });
  a.Join();
  b.Join();
  auto texts = Texts();
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"a1a2", "b1b2"}));
  for (const auto& line : Lines()) EXPECT_TRUE(line.InMainThread);
}

TEST_F(LoggerTest, LibraryMessageWithContextStartsWithClassAndAddress) {
  AVCodecContext* context = avcodec_alloc_context3(nullptr);
  ASSERT_NE(context, nullptr);
  av_log(context, AV_LOG_ERROR, "part one, ");
  av_log(context, AV_LOG_ERROR, "part two\n");
  char expected[128];
  std::snprintf(expected, sizeof(expected), "[AVCodecContext @ %p]part one, part two",
                static_cast<void*>(context));
  avcodec_free_context(&context);
  EXPECT_EQ(Texts(), std::vector<std::string>{expected});
}

TEST_F(LoggerTest, LibraryMessagesAboveTheLibraryLevelAreIgnored) {
  Logger().SetLogLevel(llWarning);
  av_log(nullptr, AV_LOG_INFO, "info\n");
  av_log(nullptr, AV_LOG_WARNING, "warning\n");
  EXPECT_EQ(Texts(), std::vector<std::string>{"warning"});
}

TEST_F(LoggerTest, OverlongLibraryMessageIsCutAt2047Bytes) {
  const std::string longText(3000, 'x');
  av_log(nullptr, AV_LOG_ERROR, "%s\n", longText.c_str());
  EXPECT_TRUE(Lines().empty());  // the line feed fell behind the cut
  av_log(nullptr, AV_LOG_ERROR, "\n");
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(Lines()[0].Text, std::string(2047, 'x'));
}

TEST_F(LoggerTest, OptLogLevelTakesNamesInAnyCaseAndLibraryNumbers) {
  Logger().OptLogLevel("VERBOSE");
  EXPECT_EQ(Logger().LogLevel(), llVerbose);
  EXPECT_EQ(Logger().AVLogLevel(), 40);
  EXPECT_EQ(av_log_get_level(), 40);
  Logger().OptLogLevel("20");
  EXPECT_EQ(Logger().LogLevel(), llError);
  Logger().OptLogLevel("Quiet");
  EXPECT_EQ(Logger().LogLevel(), llQuiet);
  EXPECT_EQ(av_log_get_level(), -8);
  EXPECT_THROW(Logger().OptLogLevel("loud"), std::invalid_argument);
  EXPECT_THROW(Logger().OptLogLevel("12abc"), std::invalid_argument);
  EXPECT_EQ(Logger().LogLevel(), llQuiet);
}

TEST(LogLevelConversion, BothDirections) {
  struct TCase {
    TLogLevel Level;
    int AVLevel;
  } cases[] = {{llQuiet, -8}, {llPanic, 0},    {llFatal, 8},    {llError, 16},
               {llWarning, 24}, {llInfo, 32}, {llVerbose, 40}, {llDebug, 48}};
  for (const auto& c : cases) {
    EXPECT_EQ(LogLevelToAVLevel(c.Level), c.AVLevel);
    EXPECT_EQ(AVLevelToLogLevel(c.AVLevel), c.Level);
  }
  EXPECT_EQ(AVLevelToLogLevel(56), llDebug);   // trace
  EXPECT_EQ(AVLevelToLogLevel(20), llError);   // between levels: truncated
  EXPECT_EQ(AVLevelToLogLevel(-100), llQuiet);
}

}  // namespace
}  // namespace vexmora
