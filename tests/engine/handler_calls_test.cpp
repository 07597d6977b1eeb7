// Handlers that call back into the main thread (a synchronous call) or into
// the task itself while the task is being stopped or cancelled.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "medialib/loader.h"
#include "platform/main_thread.h"
#include "tests/engine/conversion_support.h"
#include "tests/fixtures/deadlock_watchdog.h"
#include "platform/worker_thread.h"

namespace vexmora::test {
namespace {

using HandlerCalls = ConversionTest;

// A task with an input and an output, ready to start.
void Prepare(TCustomFFmpeg& task, const std::string& input, const std::string& output) {
  ASSERT_TRUE(TFFmpegLoader::Instance().Load(ConverterLibraries));
  task.ResetTask();
  task.Fverbose = -1;
  ASSERT_TRUE(task.AddInputFile(input));
  ASSERT_GT(task.AddOutputFile(output), 0);
  // With no interval a report follows every packet, so the tests below reach their third report
  // soon after the start.
  task.ReportInterval = 0;
}

// The task is never started, so Cancel itself has to deliver the termination. The handler blocks
// until the main thread serves its call, and the main thread is inside Cancel(true): the wait
// there must keep serving such calls, or both sides hang.
TEST_F(HandlerCalls, CancelWaitsWhileTheTerminateHandlerCallsTheMainThread) {
  Prepare(Task, Flv1Mp3, Folder->File("cancelled.avi"));
  std::atomic<int> servedInMain{0};
  Task.FOnTerminate = [&](TCustomFFmpeg*) {
    // Adds 1 only when run in the main thread, so the final 1 shows both where the call ran and
    // that it ran once.
    SyncCall([&] { servedInMain += TMainThreadDispatcher::Instance().IsMainThread() ? 1 : 0; });
  };
  {
    const TDeadlockWatchdog watch(std::chrono::seconds(60), "Cancel(true)");
    Task.Cancel(true);
  }
  EXPECT_EQ(servedInMain, 1);
  EXPECT_TRUE(Task.Terminated());
}

TEST_F(HandlerCalls, StopFromAProgressHandlerOnTheWorker) {
  Prepare(Task, Flv1Mp3, Folder->File("stopped_on_worker.avi"));
  std::atomic<int> reports{0};
  std::atomic<int> terminations{0};
  Task.FOnProgress = [&](TCustomFFmpeg* sender, int, int, int, float, float, int64_t, int64_t, int64_t) {
    SyncCall([&] { ++reports; });
    // The synchronous call has returned by now, so the count is up to date. It grows by one per
    // report, so the equality asks for the stop only once. Stop(true) runs on the worker here and
    // must not wait for that same thread to end.
    if (reports == 3) sender->Stop(true);
  };
  Task.FOnTerminate = [&](TCustomFFmpeg*) { ++terminations; };
  {
    const TDeadlockWatchdog watch(std::chrono::seconds(60), "Stop(true) on the worker");
    ASSERT_TRUE(Task.StartConvert(true));
    // Every report blocks the worker until the main thread serves it, so this wait has to run
    // those calls while it checks the condition.
    TMainThreadDispatcher::Instance().WaitUntil([&] { return terminations > 0; });
  }
  EXPECT_EQ(terminations, 1);
  // A stopped run is neither finished nor failed, and it keeps the pictures it had written.
  EXPECT_FALSE(Task.Finished());
  EXPECT_FALSE(Task.FatalException()) << Task.FatalMessage();
  EXPECT_GE(Summarize(Folder->File("stopped_on_worker.avi")).VideoFrames, 1);
}

TEST_F(HandlerCalls, StopFromAHandlerTheMainThreadRunsForTheWorker) {
  Prepare(Task, Flv1Mp3, Folder->File("stopped_in_main.avi"));
  std::atomic<int> reports{0};
  std::atomic<int> terminations{0};
  Task.FOnProgress = [&](TCustomFFmpeg* sender, int, int, int, float, float, int64_t, int64_t, int64_t) {
    SyncCall([&] {
      // The worker is blocked until this closure returns, while Stop(true) is called inside it on
      // the main thread. Waiting there for the worker without letting it go on would deadlock.
      if (++reports == 3) sender->Stop(true);
    });
  };
  Task.FOnTerminate = [&](TCustomFFmpeg*) { ++terminations; };
  {
    const TDeadlockWatchdog watch(std::chrono::seconds(60), "Stop(true) in a synchronous call");
    ASSERT_TRUE(Task.StartConvert(true));
    TMainThreadDispatcher::Instance().WaitUntil([&] { return terminations > 0; });
  }
  EXPECT_EQ(terminations, 1);
  EXPECT_FALSE(Task.Finished());
  EXPECT_FALSE(Task.FatalException()) << Task.FatalMessage();
}

// Parallel tasks open and close codecs under one process-wide lock. Another
// thread holds it from the last progress report on: the run may only end,
// its decoders and encoders closed, once that thread has let it go.
TEST_F(HandlerCalls, ARunClosesItsCodecsUnderTheCodecLock) {
  Prepare(Task, Flv1Mp3, Folder->File("codec_lock.avi"));
  std::mutex stateLock;
  std::condition_variable stateChanged;
  bool held = false;
  std::atomic<bool> released{false};
  std::atomic<bool> releasedBeforeTheEnd{false};
  TWorkerThread holder;
  Task.FOnProgress = [&](TCustomFFmpeg*, int fileIndex, int, int, float, float, int64_t, int64_t, int64_t) {
    if (fileIndex != -1 || holder.Started()) return;  // the last report has no file
    holder.Start([&] {
      TCodecLockGuard guard(CodecLock());
      {
        // The flag changes under the mutex the waiter checks it with, so the wake-up cannot be
        // missed.
        std::lock_guard<std::mutex> state(stateLock);
        held = true;
      }
      stateChanged.notify_all();
      // Gives a run that ignored the codec lock time to end first and be caught.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      // Set while the guard still holds the lock, so a run that waited for the lock is sure to see
      // it.
      released = true;
    });
    // The report returns only once the lock is held, so the run cannot go on to its end before
    // that.
    std::unique_lock<std::mutex> state(stateLock);
    stateChanged.wait(state, [&] { return held; });
  };
  std::atomic<int> terminations{0};
  Task.FOnTerminate = [&](TCustomFFmpeg*) {
    releasedBeforeTheEnd = released.load();
    ++terminations;
  };
  {
    const TDeadlockWatchdog watch(std::chrono::seconds(60), "a run ending while another thread holds the codec lock");
    ASSERT_TRUE(Task.StartConvert(true));
    TMainThreadDispatcher::Instance().WaitUntil([&] { return terminations > 0; });
  }
  // Without a last report the lock was never held and the test would show nothing.
  ASSERT_TRUE(holder.Started());
  holder.Join();
  EXPECT_TRUE(Task.Finished()) << Task.FatalMessage();
  EXPECT_TRUE(releasedBeforeTheEnd);
}

}  // namespace
}  // namespace vexmora::test
