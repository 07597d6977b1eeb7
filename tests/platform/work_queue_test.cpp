/*
 * Runs a bounded blocking queue between two threads and pins down its contract: items keep their
 * order, a full queue blocks Push, and Close releases a blocked Push or Pop and discards what is
 * queued. The worker lambdas use the tests' local variables by reference, so each worker is joined
 * before those are checked for the last time.
 */
#include "platform/worker_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace vexmora {
namespace {

using namespace std::chrono_literals;

TEST(WorkQueue, ItemsArriveInOrderAcrossThreads) {
  TWorkQueue<int> queue(4);
  std::vector<int> received;
  TWorkerThread consumer([&] {
    while (std::optional<int> item = queue.Pop()) {
      // A negative item ends the consumer. Close would not do here, as it drops items still
      // queued.
      if (*item < 0) return;
      received.push_back(*item);
    }
  });
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(queue.Push(i));
  ASSERT_TRUE(queue.Push(-1));
  consumer.Join();
  ASSERT_EQ(received.size(), 1000u);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(received[static_cast<size_t>(i)], i);
}

// A producer runs at most the capacity ahead of the consumer.
TEST(WorkQueue, FullQueueHoldsTheProducerUntilAnItemIsTaken) {
  TWorkQueue<int> queue(2);
  std::atomic<int> pushed{0};
  TWorkerThread producer([&] {
    for (int i = 0; i < 5; ++i) {
      if (!queue.Push(i)) return;
      ++pushed;
    }
  });
  while (pushed < 2) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(50ms);  // time for a producer that ran on to show it
  EXPECT_EQ(pushed, 2);
  // Compares an optional with 0: an empty result would fail, since it equals no value.
  EXPECT_EQ(queue.TryPop(), 0);
  while (pushed < 3) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(pushed, 3);
  // Items 0 to 2 are in by now and Push(3) is blocked. Closing makes it return false, so the
  // producer leaves without counting it.
  queue.Close();
  producer.Join();
  EXPECT_EQ(pushed, 3);
}

TEST(WorkQueue, CloseWakesAWaitingConsumerAndDropsWhatWasQueued) {
  TWorkQueue<int> queue;
  std::atomic<bool> gotNothing{false};
  TWorkerThread consumer([&] { gotNothing = !queue.Pop().has_value(); });
  // Gives the consumer time to block in Pop.
  std::this_thread::sleep_for(20ms);
  queue.Close();
  consumer.Join();
  EXPECT_TRUE(gotNothing);
  EXPECT_FALSE(queue.Push(1));
  EXPECT_FALSE(queue.TryPop().has_value());

  TWorkQueue<int> filled;
  ASSERT_TRUE(filled.Push(7));
  filled.Close();
  EXPECT_FALSE(filled.Pop().has_value());
}

TEST(WorkQueue, TryPopReturnsAtOnceWhenEmpty) {
  TWorkQueue<int> queue;
  EXPECT_FALSE(queue.TryPop().has_value());
  ASSERT_TRUE(queue.Push(3));
  EXPECT_EQ(queue.TryPop(), 3);
  EXPECT_FALSE(queue.TryPop().has_value());
}

}  // namespace
}  // namespace vexmora
