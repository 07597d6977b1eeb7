/*
 * Checks the packet queue's accounting, order, flush marker and abort, and the rule for when
 * enough is buffered to stop reading. A queue is started first, then Put takes over a packet's
 * data and Get hands it out. Get returns 1 for a packet, 0 for an empty queue when not blocking,
 * and -1 once aborted.
 */
#include "player/packet_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "player/read_thread.h"
#include "platform/worker_thread.h"

namespace vexmora::player {
namespace {

// Uses EXPECT and not ASSERT, because ASSERT needs a function returning void and this one returns
// the packet.
TPacketPtr PacketOfSize(int size) {
  TPacketPtr packet(av_packet_alloc());
  EXPECT_EQ(av_new_packet(packet.get(), size), 0);
  return packet;
}

TEST(PacketQueueTest, CountsPayloadPlusNodeOverheadAndHandsPacketsOutInOrder) {
  TPacketQueue queue;
  queue.Start();
  for (int size : {100, 200}) {
    TPacketPtr packet = PacketOfSize(size);
    packet->pts = size;
    queue.Put(packet.get());
    EXPECT_EQ(packet->data, nullptr) << "the queue takes over the data";
  }
  EXPECT_EQ(queue.nb_packets(), 2);
  EXPECT_EQ(queue.size(), 100 + 200 + 2 * PacketNodeSize);

  TPacketPtr out;
  ASSERT_EQ(queue.Get(out, false), 1);
  EXPECT_EQ(out->pts, 100);
  EXPECT_EQ(queue.size(), 200 + PacketNodeSize);
  ASSERT_EQ(queue.Get(out, false), 1);
  EXPECT_EQ(out->pts, 200);
  EXPECT_EQ(queue.Get(out, false), 0) << "empty and not blocking";
  EXPECT_EQ(queue.size(), 0);
}

TEST(PacketQueueTest, FlushPacketIsRecognisedByItsMarkerOnly) {
  TPacketQueue queue;
  queue.Start();
  queue.PutFlush();
  TPacketPtr copy = PacketOfSize(5);
  // The same bytes as the marker's text, in a buffer of their own: a packet whose content happens
  // to match must not cause a flush.
  std::memcpy(copy->data, "FLUSH", 5);
  queue.Put(copy.get());

  TPacketPtr out;
  ASSERT_EQ(queue.Get(out, false), 1);
  EXPECT_TRUE(IsFlushPacket(out.get()));
  ASSERT_EQ(queue.Get(out, false), 1);
  EXPECT_FALSE(IsFlushPacket(out.get())) << "same text, different data";
  EXPECT_FALSE(IsFlushPacket(nullptr));
}

TEST(PacketQueueTest, AbortWakesABlockedGetAndFlushFreesEverything) {
  TPacketQueue queue;
  queue.Start();
  // Starts at 1, the value for success, so the -1 below can only come from Get.
  int result = 1;
  TWorkerThread reader([&] {
    TPacketPtr out;
    result = queue.Get(out, true);
  });
  // Lets the reader block in Get first, so that Abort has a thread to wake.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  queue.Abort();
  reader.Join();
  EXPECT_EQ(result, -1);

  TPacketPtr packet = PacketOfSize(10);
  queue.Put(packet.get());
  TPacketPtr out;
  // An abort outlasts the Get it woke: even with a packet just put, the answer stays -1.
  EXPECT_EQ(queue.Get(out, false), -1) << "still aborted";
  queue.Flush();
  EXPECT_EQ(queue.nb_packets(), 0);
  EXPECT_EQ(queue.size(), 0);
  queue.Start();
  EXPECT_FALSE(queue.abort_request());
}

TEST(QueueLimitsTest, ReadingStopsAtTheTotalLimitOrWhenEveryOpenStreamHasEnough) {
  const struct {
    const char* Name;
    TQueueLevels Levels;
    bool Full;
  } cases[] = {
      {"nothing buffered", {0, 0, 0, 0, 0, true, true, false}, false},
      {"both minimums reached", {MinAudioQueueSize + 1, 1000, 0, MinFrames + 1, 0, true, true, false}, true},
      {"audio at its minimum is not enough", {MinAudioQueueSize, 1000, 0, MinFrames + 1, 0, true, true, false}, false},
      {"video needs more than five packets", {MinAudioQueueSize + 1, 1000, 0, MinFrames, 0, true, true, false}, false},
      {"a missing stream counts as satisfied", {0, 1000, 0, MinFrames + 1, 0, false, true, false}, true},
      {"an open subtitle stream must have its packets", {MinAudioQueueSize + 1, 1000, 0, MinFrames + 1, 0, true, true, true}, false},
      {"over 15 MiB in total", {MaxQueueSize - 10, 11, 0, 1, 0, true, true, false}, true},
      {"exactly 15 MiB", {MaxQueueSize - 10, 10, 0, 1, 0, true, true, false}, false},
  };
  // Levels are bytes of audio, video and subtitles, then video and subtitle packets, then which
  // streams are open. The bounds are strict: MaxQueueSize - 10 plus 11 is one byte over and full,
  // while plus 10 is exactly at the limit and not full.
  for (const auto& c : cases) EXPECT_EQ(QueuesFull(c.Levels), c.Full) << c.Name;
}

}  // namespace
}  // namespace vexmora::player
