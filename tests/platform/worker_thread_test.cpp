#include "platform/worker_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/main_thread.h"
#include "platform/waits.h"
#include "tests/fixtures/deadlock_watchdog.h"

namespace vexmora {
namespace {

using namespace std::chrono_literals;

// A worker that runs something on the main thread before it can end: the
// main thread joining it serves the call instead of waiting for ever.
TEST(WorkerThread, JoiningFromTheMainThreadServesTheWorkersSynchronousCalls) {
  const test::TDeadlockWatchdog watch(60s, "a main thread joining a worker that calls it");
  TThreadId ranIn;
  TWorkerThread worker([&] {
    std::this_thread::sleep_for(20ms);  // the main thread is in Join by now
    SyncCall([&] { ranIn = CurrentThreadId(); });
  });
  worker.Join();
  EXPECT_EQ(ranIn, CurrentThreadId());
  EXPECT_TRUE(worker.Finished());
  EXPECT_FALSE(worker.Joinable());
}

TEST(WorkerThread, StartsAgainAfterItsBodyEndedAndKnowsItsOwnThread) {
  TWorkerThread worker;
  EXPECT_FALSE(worker.Started());
  std::vector<int> runs;
  std::atomic<bool> sawItself{false};
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(worker.Start([&, i] {
      runs.push_back(i);
      sawItself = worker.IsCurrent();
      worker.Join();  // a worker cannot wait for itself: returns at once
    }));
  worker.Join();
  EXPECT_EQ(runs, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(sawItself);
  EXPECT_FALSE(worker.IsCurrent());
  EXPECT_TRUE(worker.Started());
}

TEST(SerialWorker, RunsCallsInOrderInOneThreadOtherThanTheCallers) {
  TSerialWorker worker;
  std::vector<int> order;
  std::vector<TThreadId> threads;
  for (int i = 0; i < 50; ++i)
    ASSERT_TRUE(worker.Post([&, i] {
      order.push_back(i);
      threads.push_back(CurrentThreadId());
    }));
  worker.WaitIdle();
  ASSERT_EQ(order.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(order[static_cast<size_t>(i)], i);
  for (const TThreadId& id : threads) EXPECT_EQ(id, threads.front());
  EXPECT_NE(threads.front(), CurrentThreadId());
}

// A call that hands work to the main thread, which waits for the worker to
// be idle, and a call that waits for its own worker: neither hangs.
TEST(SerialWorker, WaitingForIdleNeverWaitsForTheCallInProgress) {
  const test::TDeadlockWatchdog watch(60s, "waits for a serial worker from its own calls");
  TSerialWorker worker;
  std::atomic<int> done{0};
  ASSERT_TRUE(worker.Post([&] {
    worker.WaitIdle();  // in the worker itself
    ++done;
  }));
  ASSERT_TRUE(worker.Post([&] {
    SyncCall([&] { worker.WaitIdle(); });  // the main thread serving the worker
    ++done;
  }));
  worker.WaitIdle();
  EXPECT_EQ(done, 2);
}

TEST(SerialWorker, EndingRunsWhatIsStillQueued) {
  std::atomic<int> ran{0};
  {
    TSerialWorker worker;
    for (int i = 0; i < 10; ++i)
      ASSERT_TRUE(worker.Post([&] {
        std::this_thread::sleep_for(1ms);
        ++ran;
      }));
  }
  EXPECT_EQ(ran, 10);
}

TEST(MainThreadPost, PostedCallsRunOnlyFromTheLoopOldestFirstAndGoWithIt) {
  auto& dispatcher = TMainThreadDispatcher::Instance();
  std::atomic<int> wakeUps{0};
  dispatcher.SetWakeUpHandler([&] { ++wakeUps; });
  std::vector<std::string> ran;
  TWorkerThread poster([&] {
    dispatcher.Post([&] { ran.push_back("first"); });
    dispatcher.Post([&] { ran.push_back("second"); });
  });
  poster.Join();
  EXPECT_EQ(wakeUps, 2);
  // Waits serve synchronous calls only.
  EXPECT_EQ(dispatcher.ProcessPending(), 0);
  EXPECT_FALSE(PumpMessagesUntil([] { return false; }, 5ms));
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(dispatcher.RunPosted(), 2);
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));

  auto gone = std::make_shared<int>(0);
  dispatcher.Post([gone] { ++*gone; });
  dispatcher.DropPosted();
  EXPECT_FALSE(dispatcher.RunOldestPosted());
  EXPECT_EQ(*gone, 0);
  EXPECT_EQ(gone.use_count(), 1) << "a dropped call releases what it held";
  dispatcher.SetWakeUpHandler(nullptr);
}

TEST(SignalEvent, AMainThreadWaitingForItServesTheWorkerThatSetsIt) {
  TSignalEvent event(false);
  TWorkerThread worker([&] {
    SyncCall([] {});  // needs the main thread before it can set the event
    event.Set();
  });
  EXPECT_TRUE(event.WaitFor(60s));
  worker.Join();
  event.Reset();
  EXPECT_FALSE(event.WaitFor(10ms));
  // Outside the main thread too.
  bool seen = false;
  TWorkerThread waiter([&] { seen = event.WaitFor(60s); });
  event.Set();
  waiter.Join();
  EXPECT_TRUE(seen);
}

TEST(ServedMutex, AMainThreadWaitingForItServesItsHolder) {
  const test::TDeadlockWatchdog watch(60s, "a main thread waiting for a lock whose holder calls it");
  TServedMutex lock;
  std::atomic<bool> holding{false};
  bool served = false;
  TWorkerThread holder([&] {
    const std::lock_guard<TServedMutex> guard(lock);
    holding = true;
    SyncCall([&] { served = true; });
  });
  while (!holding) std::this_thread::yield();
  {
    const std::lock_guard<TServedMutex> guard(lock);
    EXPECT_TRUE(served);
  }
  holder.Join();
}

}  // namespace
}  // namespace vexmora
