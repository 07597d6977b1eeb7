/*
 * Checks the ring of play notices and the thread that delivers them. Queue merges a notice into
 * the newest one if both have the same kind, Take hands out the oldest, and TEventThread passes
 * them to a callback until it has delivered psStop. The fixture's callback goes through the main
 * thread, so nothing arrives unless the test itself waits in a call that serves it.
 */
#include "player/play_notices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/main_thread.h"
#include "tests/player/player_test_support.h"

namespace vexmora {
namespace {

std::vector<TPlayNotice> TakeAll(TPlayEvent& queue) {
  std::vector<TPlayNotice> notices;
  for (TPlayNotice notice; queue.Take(notice);) notices.push_back(notice);
  return notices;
}

TEST(PlayEventTest, ConsecutiveNoticesOfOneKindMergeIntoTheNewest) {
  TPlayEvent queue;
  queue.Queue(pnPosition, 1);
  queue.Queue(pnPosition, 2);
  queue.Queue(pnState, psPause);
  queue.Queue(pnState, psResume);
  // The state notice in between keeps 3 from merging with 2, so three notices remain.
  queue.Queue(pnPosition, 3);
  EXPECT_EQ(queue.Count(), 3);

  const auto notices = TakeAll(queue);
  ASSERT_EQ(notices.size(), 3u);
  EXPECT_EQ(notices[0].Kind, pnPosition);
  EXPECT_EQ(notices[0].Value, 2);
  EXPECT_EQ(notices[1].Kind, pnState);
  EXPECT_EQ(notices[1].Value, psResume);
  EXPECT_EQ(notices[2].Value, 3);
  EXPECT_EQ(queue.Count(), 0);
}

TEST(PlayEventTest, AFullRingDropsTheOldestNotice) {
  TPlayEvent queue;
  // Kinds alternate so that nothing merges. Of 12 notices the 9 newest fit, so 0, 1 and 2 are
  // lost.
  for (int i = 0; i < 12; ++i) queue.Queue(i % 2 == 0 ? pnPosition : pnState, i);
  EXPECT_EQ(queue.Count(), PlayNoticeSlots - 1);
  const auto notices = TakeAll(queue);
  ASSERT_EQ(notices.size(), 9u);
  EXPECT_EQ(notices.front().Value, 3);
  EXPECT_EQ(notices.back().Value, 11);
}

// Delivers through the main thread as the player does.
class NoticeDeliveryTest : public ::testing::Test {
 protected:
  void Deliver(const TPlayNotice& notice) {
    // Blocks the event thread until the main thread has run this, so the reference to notice stays
    // valid.
    SyncCall([&] {
      std::lock_guard<std::mutex> guard(FLock);
      FDelivered.push_back(notice);
    });
  }
  std::vector<TPlayNotice> Delivered() {
    std::lock_guard<std::mutex> guard(FLock);
    return FDelivered;
  }

  std::mutex FLock;
  std::vector<TPlayNotice> FDelivered;
};

TEST_F(NoticeDeliveryTest, TenPositionsQueuedWhileTheMainThreadIsBusyArriveAsOne) {
  auto queue = std::make_shared<TPlayEvent>();
  TEventThread thread;
  ASSERT_TRUE(thread.Start(queue, [this](const TPlayNotice& notice) { Deliver(notice); }));

  // The main thread serves nothing until all are queued.
  queue->Queue(pnState, psPlay);
  // The event thread can get no further than delivering psPlay, so the positions pile up behind it
  // and merge into the last, 10 * 100000.
  for (int i = 1; i <= 10; ++i) queue->Queue(pnPosition, i * 100000);
  ASSERT_TRUE(test::WaitFor([&] { return Delivered().size() >= 2; }));
  queue->Queue(pnState, psStop);
  // Join has to serve the stop notice's call as well, or both threads would wait for each other.
  thread.Join();

  const auto delivered = Delivered();
  ASSERT_EQ(delivered.size(), 3u);
  EXPECT_EQ(delivered[0].Kind, pnState);
  EXPECT_EQ(delivered[1].Kind, pnPosition);
  EXPECT_EQ(delivered[1].Value, 1000000) << "only the newest position";
  EXPECT_EQ(delivered[2].Value, psStop);
}

TEST_F(NoticeDeliveryTest, TheThreadEndsAfterDeliveringTheStopNotice) {
  auto queue = std::make_shared<TPlayEvent>();
  TEventThread thread;
  ASSERT_TRUE(thread.Start(queue, [this](const TPlayNotice& notice) { Deliver(notice); }));
  queue->Queue(pnState, psStop);
  ASSERT_TRUE(test::WaitFor([&] { return thread.Finished(); }));
  // Comes after the thread has ended, so it stays undelivered.
  queue->Queue(pnPosition, 5);
  thread.Join();
  EXPECT_EQ(Delivered().size(), 1u);
}

}  // namespace
}  // namespace vexmora
