#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "component/task_runner.h"
#include "engine/codec_threads.h"
#include "engine/ffmpeg_exception.h"
#include "platform/main_thread.h"
#include "tests/fixtures/deadlock_watchdog.h"
#include "tests/fixtures/flv_fixtures.h"
#include "tests/fixtures/temp_dir.h"

namespace vexmora::test {
namespace {

class ComponentRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Component.LoadAVLib(""));
    Input = WriteFlvFixture(TFlvFixture::VideoOnly, Folder.Path());
    Component.Verbose = -1;
    Component.SetProgressInterval(100);
    Component.OnTerminate = [this](TCustomFFmpegVCL*, const TTerminateInfo& info) {
      std::lock_guard<std::mutex> guard(Lock);
      Notices.push_back(info);
      if (info.TaskIndex == -1) RunOver = true;
    };
  }

  void AddTasks(int count, const std::string& outputOptions = "vcodec=mpeg4") {
    for (int i = 0; i < count; ++i) {
      ASSERT_EQ(Component.AddTask(Input, std::string()), i) << Component.LastErrMsg();
      ASSERT_TRUE(Component.SetOutputFile(i, Folder.File("out" + std::to_string(i) + ".avi"), outputOptions))
          << Component.LastErrMsg();
    }
  }

  void WaitForRunOver() {
    TMainThreadDispatcher::Instance().WaitUntil([this] { return RunOver.load(); });
    Component.ClearTasks();  // waits for the notices being delivered
  }

  std::vector<TTerminateInfo> TakeNotices() {
    std::lock_guard<std::mutex> guard(Lock);
    return Notices;
  }

  TTempDir Folder;
  std::string Input;
  TFFmpegVCL Component;
  std::mutex Lock;
  std::vector<TTerminateInfo> Notices;
  std::atomic<bool> RunOver{false};
};

constexpr const char* HookedOutput = "vcodec=mpeg4\nHook=1";

// A preview tab that counts what it is shown and checks where it is called.
class TCountingPreviewer : public TPreviewer {
 public:
  TCountingPreviewer(int& shown, int& alive) : FShown(shown), FAlive(alive) { ++FAlive; }
  ~TCountingPreviewer() override {
    EXPECT_TRUE(TMainThreadDispatcher::Instance().IsMainThread());
    --FAlive;
  }
  bool ShowFrame(const TBitmap& bitmap, int, int64_t) override {
    EXPECT_TRUE(TMainThreadDispatcher::Instance().IsMainThread());
    EXPECT_FALSE(bitmap.Empty());
    ++FShown;
    return true;
  }

 private:
  int& FShown;
  int& FAlive;
};

class ComponentPreview : public ComponentRun {
 protected:
  void SetUp() override {
    ComponentRun::SetUp();
    TFlvParams params;
    params.AudioCodec = TFlvAudioCodec::None;
    params.Width = 160;
    params.Height = 120;
    params.DurationSeconds = 40;
    Input = WriteFlv(params, Folder.File("long.flv"));
    Component.OnPreviewBitmap = [this](TCustomFFmpegVCL*, const TPreviewInfo& info) {
      EXPECT_TRUE(TMainThreadDispatcher::Instance().IsMainThread());
      EXPECT_EQ(info.Bitmap->Width(), 160);
      ++Pictures;
    };
    Component.PreviewerFactory = [this](TFFmpeg&) {
      EXPECT_TRUE(TMainThreadDispatcher::Instance().IsMainThread());
      ++Tabs;
      return std::make_unique<TCountingPreviewer>(Shown, AliveTabs);
    };
  }

  int Pictures = 0;
  int Tabs = 0;
  int Shown = 0;
  int AliveTabs = 0;
};

// The workers are paced by the toggling: a task's picture n waits in its hook
// until the main thread has toggled n / 4 times. So the run outlasts the
// toggling whatever the machine's speed, and a toggle that waited for a
// worker would wait for good (the workers wait for the next toggle): the
// watchdog ends the test then, and a toggle that took a second sits behind
// a worker's lock.
TEST_F(ComponentPreview, TogglingThePreviewDuringARunNeverHoldsUpTheMainThread) {
  constexpr int Toggles = 100;
  constexpr int PicturesPerToggle = 4;
  AddTasks(2, HookedOutput);
  std::mutex paceLock;
  std::condition_variable paced;
  int toggled = 0;
  bool released = false;
  Component.OnCustomHook = [&](TCustomFFmpegVCL*, PHookInfo info) {
    info->Update = false;
    std::unique_lock<std::mutex> guard(paceLock);
    paced.wait(guard, [&] { return released || toggled * PicturesPerToggle >= info->FrameNumber; });
  };
  const auto toggle = [&](int count) {
    {
      std::lock_guard<std::mutex> guard(paceLock);
      toggled = count;
    }
    paced.notify_all();
  };

  std::chrono::steady_clock::duration longest{};
  {
    const TDeadlockWatchdog watch(std::chrono::seconds(120), "toggling the preview during a run");
    Component.Start(2);
    for (int count = 0; count < Toggles; ++count) {
      ASSERT_FALSE(RunOver) << "the run ended at toggle " << count;
      const auto before = std::chrono::steady_clock::now();
      if (count % 2 == 0)
        Component.SetPreviewBitmap(count % 4 == 0);
      else
        Component.SetPreview(count % 4 == 1);
      longest = std::max(longest, std::chrono::steady_clock::now() - before);
      toggle(count + 1);
      TMainThreadDispatcher::Instance().WaitAndProcess(std::chrono::milliseconds(2));
    }
    // The rest of the run shows its pictures in the tabs.
    Component.SetPreview(true);
    {
      std::lock_guard<std::mutex> guard(paceLock);
      released = true;
    }
    paced.notify_all();
    WaitForRunOver();
  }
  EXPECT_LT(longest, std::chrono::seconds(1));
  const auto notices = TakeNotices();
  ASSERT_EQ(notices.size(), 3u);
  for (const auto& notice : notices) EXPECT_TRUE(notice.Finished) << notice.ExceptionMsg;
  EXPECT_GT(Shown, 0);
  EXPECT_EQ(AliveTabs, 0);
}

TEST_F(ComponentPreview, TabsAreMadeAndShownInTheMainThreadAndGoWithTheirTask) {
  AddTasks(2);
  Component.SetPreview(true);
  Component.Start(2);
  TMainThreadDispatcher::Instance().WaitUntil([this] { return RunOver.load(); });
  // The tabs' last pictures and their ends follow the run's end notice.
  TMainThreadDispatcher::Instance().WaitUntil([this] { return Tabs == 2 && AliveTabs == 0; });
  // Each tab shows at least its task's last picture; how many more depends
  // on how fast the main thread takes them.
  EXPECT_GE(Shown, Tabs);
  EXPECT_EQ(Pictures, 0);
  WaitForRunOver();
}

TEST_F(ComponentPreview, WithBothKindsOnlyThePictureEventGetsFrames) {
  AddTasks(1);
  Component.SetPreview(true);
  Component.SetPreviewBitmap(true);
  Component.Start(1);
  WaitForRunOver();
  EXPECT_GT(Pictures, 0);
  EXPECT_EQ(Tabs, 0);
}

TEST_F(ComponentRun, TwoThreadsRunFiveTasksAndAnnounceTheEndOnce) {
  AddTasks(5);
  std::atomic<int> mostRunning{0};
  Component.TriggerEventInMainThread = false;
  Component.OnProgress = [&](TCustomFFmpegVCL* sender, PProgressInfo) {
    int running = 0;
    for (int i = 0; i < sender->TasksCount(); ++i) running += sender->GetTask(i).Converting() ? 1 : 0;
    mostRunning = std::max(mostRunning.load(), running);
  };
  Component.Start(2);
  WaitForRunOver();
  const auto notices = TakeNotices();
  ASSERT_EQ(notices.size(), 6u);
  std::set<int> indexes;
  for (const auto& notice : notices) {
    indexes.insert(notice.TaskIndex);
    EXPECT_TRUE(notice.Finished);
    EXPECT_FALSE(notice.Exception) << notice.ExceptionMsg;
  }
  EXPECT_EQ(indexes, (std::set<int>{-1, 0, 1, 2, 3, 4}));
  EXPECT_GE(mostRunning, 1);
  EXPECT_LE(mostRunning, 2);
}

TEST_F(ComponentRun, StopInTheMiddleStillGivesEveryNotice) {
  AddTasks(5);
  std::atomic<bool> stopNow{false};
  Component.OnProgress = [&](TCustomFFmpegVCL*, PProgressInfo) { stopNow = true; };
  Component.Start(2);
  TMainThreadDispatcher::Instance().WaitUntil([&] { return stopNow.load() || RunOver.load(); });
  Component.Stop(true);
  WaitForRunOver();
  const auto notices = TakeNotices();
  EXPECT_EQ(notices.size(), 6u);
  EXPECT_EQ(std::count_if(notices.begin(), notices.end(), [](const auto& n) { return n.TaskIndex == -1; }), 1);
}

TEST_F(ComponentRun, WithoutThreadsTheTasksRunInsideStart) {
  AddTasks(3);
  std::vector<TThreadId> threads;
  Component.OnProgress = [&](TCustomFFmpegVCL*, PProgressInfo) { threads.push_back(CurrentThreadId()); };
  Component.Start(0);
  EXPECT_TRUE(RunOver);  // before Start returned
  const auto notices = TakeNotices();
  ASSERT_EQ(notices.size(), 4u);
  EXPECT_EQ(notices[0].TaskIndex, 0);
  EXPECT_EQ(notices[2].TaskIndex, 2);
  EXPECT_EQ(notices[3].TaskIndex, -1);
  for (const auto& id : threads) EXPECT_EQ(id, CurrentThreadId());
  Component.ClearTasks();
}

TEST_F(ComponentRun, ProgressThreadFollowsTheSetting) {
  for (bool inMain : {true, false}) {
    SCOPED_TRACE(inMain);
    RunOver = false;
    AddTasks(2);
    Component.TriggerEventInMainThread = inMain;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::atomic<int> wrongThread{0};
    Component.OnProgress = [&](TCustomFFmpegVCL*, PProgressInfo info) {
      if (++inside > 1) overlapped = true;
      if (TMainThreadDispatcher::Instance().IsMainThread() != inMain) ++wrongThread;
      EXPECT_GE(info->TaskIndex, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      --inside;
    };
    Component.Start(2);
    WaitForRunOver();
    EXPECT_EQ(wrongThread, 0);
    EXPECT_FALSE(overlapped);
  }
}

TEST_F(ComponentRun, WorkingGuardAndLimits) {
  AddTasks(1);
  Component.Start(0);
  EXPECT_THROW(Component.AddTask(Input, std::string()), FFmpegException);
  try {
    Component.AddTask(Input, std::string());
  } catch (const FFmpegException& error) {
    EXPECT_STREQ(error.what(), "Cannot AddTask while working.");
  }
  Component.ClearTasks();

  ASSERT_EQ(Component.AddTask(Input, std::string()), 0);
  for (int i = 1; i < 20; ++i) ASSERT_TRUE(Component.AddInputFile(0, Input, std::string()));
  EXPECT_FALSE(Component.AddInputFile(0, Input, std::string()));
  EXPECT_EQ(Component.LastErrMsg(), "max input files 20 reached");
  EXPECT_EQ(Component.GetTask(0).nb_input_files(), 20);

  Component.SetProgressInterval(50);
  EXPECT_EQ(Component.ProgressInterval(), 100);

  TInputOptions options;
  InitInputOptions(options);
  EXPECT_EQ(Component.AddTask(Input, &options), 1);
  EXPECT_EQ(options.FileName, Input);  // the caller's record is filled in

  EXPECT_EQ(Component.AddTask(Folder.File("missing.flv"), std::string()), -1);
  EXPECT_EQ(Component.LastErrMsg(), Folder.File("missing.flv") + ": no such file or directory");
  Component.ClearTasks();
}

TEST_F(ComponentRun, TasksRunningTogetherShareTheProcessorsForTheirCodecs) {
  struct TShareCase {
    int Processors;
    int Tasks;
    int AtOnce;     // Start's thread count; 0 runs them one after another
    int Alongside;  // tasks of other components running beside them
    int Expected;   // codec threads of every task
  };
  const TShareCase cases[] = {
      {4, 1, 2, 0, WholeMachine},  // one file, however many may run
      {4, 3, 2, 0, 2},             // the third starts later beside the one still running
      {4, 2, 0, 0, WholeMachine},  // one after another
      {4, 2, 3, 0, 2},
      {2, 3, 3, 0, 1},
      {3, 2, 2, 0, 2},
      {4, 1, 1, 1, 2},  // one task beside another component's
      {8, 1, 1, 3, 2},
  };
  for (const TShareCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Processors << " processors, " << c.Tasks << " tasks, " << c.AtOnce
                                    << " at once, " << c.Alongside << " alongside");
    RunOver = false;
    AddTasks(c.Tasks);
    Component.Processors = c.Processors;
    Component.TasksAlongside = c.Alongside;
    Component.Start(c.AtOnce);
    TMainThreadDispatcher::Instance().WaitUntil([this] { return RunOver.load(); });
    for (int i = 0; i < c.Tasks; ++i) EXPECT_EQ(Component.GetTask(i).GrantedCodecThreads, c.Expected) << i;
    Component.ClearTasks();
  }
}

// Runs the tasks two at a time; the first pauses at its first picture
// (between packets, holding no lock) until `release` says so (at most half a
// minute), while the others run on. `onPicture` sees every picture of
// the other tasks.
void RunHoldingTheFirstTask(TFFmpegVCL& component, const std::function<bool()>& release,
                            const std::function<void(const THookInfo&)>& onPicture = nullptr) {
  component.OnCustomHook = [&component, onPicture](TCustomFFmpegVCL*, PHookInfo info) {
    info->Update = false;
    if (info->TaskIndex == 0 && info->FrameNumber == 1) component.GetTask(0).Pause();
    if (info->TaskIndex != 0 && onPicture) onPicture(*info);
  };
  component.Start(2);
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  TMainThreadDispatcher::Instance().WaitUntil([&] { return release() || std::chrono::steady_clock::now() > giveUp; });
  component.GetTask(0).Resume();
}

// A task that ends while none waits for a thread frees its processors: the
// tasks still running are offered their share among those left, and those
// of other components beside them.
TEST_F(ComponentRun, TasksStillRunningAreOfferedTheProcessorsAnEndedTaskFreed) {
  struct TFreedCase {
    int Processors;
    int Alongside;
    int Expected;  // the share offered to the task still running
  };
  const TFreedCase cases[] = {
      {2, 0, WholeMachine},  // the last file of a batch has the machine to itself
      {4, 1, 2},             // it shares the machine with another component's task
  };
  for (const TFreedCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Processors << " processors, " << c.Alongside << " alongside");
    RunOver = false;
    AddTasks(2, HookedOutput);
    Component.Processors = c.Processors;
    Component.TasksAlongside = c.Alongside;
    TFFmpeg& first = Component.GetTask(0);
    TFFmpeg& second = Component.GetTask(1);
    RunHoldingTheFirstTask(Component, [&] { return second.Terminated() && first.OfferedCodecThreads(); });
    TMainThreadDispatcher::Instance().WaitUntil([this] { return RunOver.load(); });
    EXPECT_EQ(first.OfferedCodecThreads(), c.Expected);
    EXPECT_EQ(second.OfferedCodecThreads(), std::nullopt) << "the first task never ended before it";
    EXPECT_TRUE(first.Finished());
    Component.OnCustomHook = nullptr;
    Component.ClearTasks();
  }
}

// While a task waits for its turn, an ended task's thread goes to it and
// nothing is offered to the tasks still running.
TEST_F(ComponentRun, NoProcessorsAreOfferedWhileATaskWaitsForItsTurn) {
  AddTasks(3, HookedOutput);
  Component.Processors = 2;
  TFFmpeg& first = Component.GetTask(0);
  TFFmpeg& third = Component.GetTask(2);
  std::optional<int> offerWhenThirdStarted;
  std::atomic<bool> thirdStarted{false};
  RunHoldingTheFirstTask(
      Component, [&] { return third.Terminated() && first.OfferedCodecThreads(); },
      [&](const THookInfo& picture) {
        if (picture.TaskIndex != 2 || picture.FrameNumber != 1) return;
        offerWhenThirdStarted = first.OfferedCodecThreads();
        thirdStarted = true;
      });
  TMainThreadDispatcher::Instance().WaitUntil([this] { return RunOver.load(); });
  ASSERT_TRUE(thirdStarted);
  EXPECT_EQ(offerWhenThirdStarted, std::nullopt) << "the second task's thread went to the third";
  EXPECT_EQ(first.OfferedCodecThreads(), WholeMachine) << "once the third ended, none waited";
  Component.OnCustomHook = nullptr;
  Component.ClearTasks();
}

}  // namespace
}  // namespace vexmora::test
