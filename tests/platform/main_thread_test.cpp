/*
 * Checks how worker threads hand calls to the main thread. SyncCall in a worker queues the call
 * and blocks until the main thread has run it from WaitUntil, ProcessMessages or
 * PumpMessagesUntil; in the main thread it runs the call directly. The dispatcher and the message
 * pump extension are shared by the whole process, so each test that installs a handler removes it
 * before its local variables go.
 */
#include "platform/main_thread.h"
#include "platform/worker_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <memory>
#include <vector>

namespace vexmora {
namespace {

TEST(MainThreadDispatcher, TestThreadIsTheMainThread) {
  EXPECT_TRUE(TMainThreadDispatcher::Instance().IsMainThread());
  // Starts as true so that the test fails if the worker does not run its function. The Join in the
  // next statement makes the plain bool fit to read afterwards.
  bool workerIsMain = true;
  TWorkerThread([&] { workerIsMain = TMainThreadDispatcher::Instance().IsMainThread(); }).Join();
  EXPECT_FALSE(workerIsMain);
}

TEST(MainThreadDispatcher, SyncCallFromMainThreadRunsAtOnce) {
  int calls = 0;
  SyncCall([&] { ++calls; });
  EXPECT_EQ(calls, 1);
  // Zero shows that the call went straight through and left nothing in the queue.
  EXPECT_EQ(TMainThreadDispatcher::Instance().ProcessPending(), 0);
}

// Workers block in SyncCall until the main thread, waiting for them, has run
// their calls; every call runs in the main thread and exactly once.
TEST(MainThreadDispatcher, WorkersBlockUntilTheWaitingMainThreadRanTheirCalls) {
  auto& dispatcher = TMainThreadDispatcher::Instance();
  const TThreadId mainId = CurrentThreadId();
  constexpr int Workers = 4;
  constexpr int CallsPerWorker = 25;
  std::atomic<int> finishedWorkers{0};
  std::atomic<int> callsInMain{0};
  std::atomic<int> callsElsewhere{0};

  std::vector<std::unique_ptr<TWorkerThread>> workers;
  for (int w = 0; w < Workers; ++w) {
    workers.push_back(std::make_unique<TWorkerThread>([&] {
      for (int i = 0; i < CallsPerWorker; ++i) {
        bool ran = false;
        SyncCall([&] {
          (CurrentThreadId() == mainId ? callsInMain : callsElsewhere)++;
          ran = true;
        });
        // The call has finished before SyncCall returns.
        if (!ran) callsElsewhere += 1000;
      }
      ++finishedWorkers;
    }));
  }
  // The main thread has to serve the queue before it joins. A plain Join here would deadlock, with
  // the workers blocked in SyncCall and the main thread blocked on the workers.
  dispatcher.WaitUntil([&] { return finishedWorkers == Workers; });
  for (auto& worker : workers) worker->Join();

  EXPECT_EQ(callsInMain, Workers * CallsPerWorker);
  EXPECT_EQ(callsElsewhere, 0);
}

TEST(MainThreadDispatcher, ExceptionOfTheCallReachesTheWorker) {
  std::atomic<bool> done{false};
  std::string caught;
  TWorkerThread worker([&] {
    try {
      // Thrown in the main thread, the exception must surface in the worker that made the call and
      // not in the main thread's WaitUntil.
      SyncCall([] { throw std::runtime_error("handler failed"); });
    } catch (const std::runtime_error& error) {
      caught = error.what();
    }
    done = true;
  });
  TMainThreadDispatcher::Instance().WaitUntil([&] { return done.load(); });
  worker.Join();
  EXPECT_EQ(caught, "handler failed");
}

TEST(MainThreadDispatcher, WakeUpHandlerHearsOfQueuedCalls) {
  auto& dispatcher = TMainThreadDispatcher::Instance();
  std::atomic<int> wakeUps{0};
  dispatcher.SetWakeUpHandler([&] { ++wakeUps; });
  std::atomic<bool> done{false};
  TWorkerThread worker([&] {
    SyncCall([] {});
    done = true;
  });
  dispatcher.WaitUntil([&] { return done.load(); });
  worker.Join();
  // The handler refers to the local wakeUps, so it must be gone before the test returns. One
  // queued call makes exactly one wake-up.
  dispatcher.SetWakeUpHandler(nullptr);
  EXPECT_EQ(wakeUps, 1);
}

TEST(MainThreadDispatcher, ProcessMessagesServesQueueAndPumpExtension) {
  std::atomic<bool> queued{false};
  std::atomic<bool> ran{false};
  int pumped = 0;
  SetMessagePumpExtension([&] { ++pumped; });
  TWorkerThread worker([&] {
    queued = true;
    SyncCall([&] { ran = true; });
  });
  // The flag is set before the call is queued, so a first ProcessMessages may find nothing. The
  // loop therefore goes on until the call has run.
  while (!ran) {
    if (queued) ProcessMessages();
    std::this_thread::yield();
  }
  worker.Join();
  SetMessagePumpExtension(nullptr);
  EXPECT_TRUE(ran);
  EXPECT_GE(pumped, 1);
}

TEST(MainThreadDispatcher, PumpingWaitServesCallsAndRunsThePumpUntilDone) {
  // A worker that needs the main thread twice, and a GUI whose events must
  // keep running while the main thread waits for the worker.
  std::atomic<int> served{0};
  std::atomic<int> pumped{0};
  std::atomic<bool> finished{false};
  SetMessagePumpExtension([&] { ++pumped; });
  TWorkerThread worker([&] {
    SyncCall([&] { ++served; });
    // Its second call comes once the GUI's events have run a few times.
    while (pumped < 5) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    SyncCall([&] { ++served; });
    finished = true;
  });
  // The worker holds back its second call until the pump has run 5 times. A wait that served calls
  // but did not pump would not see it finish and would return false after 60 seconds.
  EXPECT_TRUE(PumpMessagesUntil([&] { return finished.load(); }, std::chrono::seconds(60),
                                std::chrono::milliseconds(5)));
  worker.Join();
  SetMessagePumpExtension(nullptr);
  EXPECT_EQ(served, 2);
  EXPECT_GE(pumped, 5) << "the GUI's events ran during the wait, not only at its end";
}

TEST(MainThreadDispatcher, PumpingWaitGivesUpAfterItsTimeout) {
  std::atomic<int> pumped{0};
  std::atomic<int> pumpedElsewhere{0};
  // Picks the counter by the thread it runs in, so a run outside the main thread is noticed.
  SetMessagePumpExtension([&] { ++(TMainThreadDispatcher::Instance().IsMainThread() ? pumped : pumpedElsewhere); });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(PumpMessagesUntil([] { return false; }, std::chrono::milliseconds(50)));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(50));
  EXPECT_LT(waited, std::chrono::seconds(2));
  EXPECT_GE(pumped, 2);

  // Outside the main thread the GUI's events are not run.
  TWorkerThread other([] { PumpMessagesUntil([] { return false; }, std::chrono::milliseconds(20)); });
  // Joined while the extension is still installed; otherwise the zero below would prove nothing.
  other.Join();
  SetMessagePumpExtension(nullptr);
  EXPECT_EQ(pumpedElsewhere, 0);
}

}  // namespace
}  // namespace vexmora
