// The log sink: every message kept with the file it is about, counted, and
// handed to the front end in the main thread, in order.
#include "app/core/log_sink.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "app/core/plain_event_loop.h"
#include "medialib/ffmpeg.h"
#include "medialib/loader.h"
#include "platform/main_thread.h"
#include "tests/app/app_test_support.h"
#include "tests/fixtures/flv_fixtures.h"
#include "platform/worker_thread.h"

namespace vexmora::test {
namespace {

namespace fs = std::filesystem;

class LogSink : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TFFmpegLoader::Instance().Load(ProbeLibraries));  // routes the library's messages
    Sink.SetOnLine([this](const TLogLine& line) {
      EXPECT_TRUE(TMainThreadDispatcher::Instance().IsMainThread());
      Shown.push_back(line);
    });
  }
  void Serve() {
    for (int pass = 0; pass < 3; ++pass) Loop.ProcessOnce(std::chrono::milliseconds(0));
  }
  std::vector<std::string> ShownTexts() const {
    std::vector<std::string> texts;
    for (const TLogLine& line : Shown) texts.push_back(line.File + " | " + line.Text);
    return texts;
  }

  TPlainEventLoop Loop;
  TLogSink Sink{Loop};
  std::vector<TLogLine> Shown;
  TFFLogger& Logger = TFFLogger::Instance();
};

TEST_F(LogSink, AWorkersLibraryLinesBelongToTheTaskThatNamedTheThread) {
  const int taskA = 0;
  const int taskB = 0;
  Sink.Attribute(&taskA, "a.flv");
  Sink.Attribute(&taskB, "b.flv");

  TWorkerThread worker([&] {
    av_log(nullptr, AV_LOG_ERROR, "early library line\n");  // waits: the thread is not named yet
    Logger.Log(&taskA, llVerbose, "Stream mapping:");       // names it; too detailed to keep
    av_log(nullptr, AV_LOG_WARNING, "decoding warning\n");
    av_log(nullptr, AV_LOG_INFO, "too detailed\n");
  });
  worker.Join();
  TWorkerThread stranger([&] { av_log(nullptr, AV_LOG_ERROR, "nobody's line\n"); });
  stranger.Join();
  {
    const TLogSink::TFileScope scope(&Sink, "c.flv");
    Logger.Log(nullptr, llError, "while adding c");
  }
  Logger.Log(&taskB, llWarning, "b in the main thread");
  Logger.Log(nullptr, llWarning, "about no file");
  Serve();
  EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"a.flv | early library line", "a.flv | decoding warning",
                                                    "c.flv | while adding c", "b.flv | b in the main thread",
                                                    " | about no file"}));
  Sink.Flush();
  Serve();
  ASSERT_EQ(Shown.size(), 6u);
  EXPECT_EQ(Shown.back().Text, "nobody's line");
  EXPECT_EQ(Shown.back().Level, llError);
  EXPECT_EQ(Sink.CountsOf("a.flv").Errors, 1);
  EXPECT_EQ(Sink.CountsOf("a.flv").Warnings, 1);
  EXPECT_EQ(Sink.CountsOf("b.flv").Warnings, 1);
  EXPECT_EQ(Sink.Lines().size(), 6u);

  // A task that is gone no longer names its old thread's lines.
  Sink.Forget(&taskA);
  Sink.SetLevel(llInfo);
  TWorkerThread later([&] { av_log(nullptr, AV_LOG_INFO, "info now kept\n"); });
  later.Join();
  Sink.Flush();
  Serve();
  EXPECT_EQ(Shown.back().File, "");
  EXPECT_EQ(Shown.back().Text, "info now kept");
}

TEST_F(LogSink, NothingIsHandedOverOnceTheSinkIsGone) {
  const int task = 0;
  {
    TLogSink local(Loop);
    local.SetOnLine([&](const TLogLine&) { ADD_FAILURE() << "handed over after the sink went"; });
    local.Attribute(&task, "a.flv");
    Logger.Log(&task, llError, "posted, never shown");
  }
  Loop.ProcessOnce(std::chrono::milliseconds(0));
  Logger.Log(&task, llError, "after the sink");  // nobody listens; nothing breaks
}

// A run of the core: the lines of a broken input carry its name, the good
// file's none.
class LogSinkRun : public CoreTest {};

TEST_F(LogSinkRun, TheCoreNamesTheFileOfItsTasksMessages) {
  TLogSink sink(Loop);
  Core->SetLogSink(&sink);
  const std::string good = MakeFlv("good.flv");
  const std::string broken = WriteFlvFixture(TFlvFixture::Truncated, Folder.File("in"));
  AddAll({good, broken});
  ASSERT_TRUE(Core->Start());
  RunToEnd();
  sink.Flush();
  bool brokenNamed = false;
  for (const TLogLine& line : sink.Lines()) {
    EXPECT_NE(line.File, good) << line.Text;
    brokenNamed = brokenNamed || line.File == broken;
  }
  EXPECT_TRUE(brokenNamed);
  EXPECT_GT(sink.CountsOf(broken).Errors + sink.CountsOf(broken).Warnings, 0);
  Core.reset();  // the core goes before the sink
}

}  // namespace
}  // namespace vexmora::test
