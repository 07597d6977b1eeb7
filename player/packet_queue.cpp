/*
 * Passes packets from the threads that read them to those that decode them, keeping the packet,
 * byte and flush counts in step under one mutex. `Put` and `PutFlush` both go through `Append`,
 * and `Get` undoes its counting. After `Abort`, `Get` returns -1 until `Start` empties the queue
 * and clears the request.
 */
#include "player/packet_queue.h"

namespace vexmora::player {

namespace {

uint8_t FlushMarker[] = "FLUSH";

AVPacket MakeFlushPacket() {
  AVPacket packet{};
  packet.data = FlushMarker;
  packet.size = 0;
  packet.pts = AV_NOPTS_VALUE;
  packet.dts = AV_NOPTS_VALUE;
  packet.stream_index = -1;
  return packet;
}

}  // namespace

const AVPacket& FlushPacket() {
  static const AVPacket packet = MakeFlushPacket();
  return packet;
}

bool IsFlushPacket(const AVPacket* packet) {
  // The marker is known by its address, not its content, so equal bytes in a real packet do not
  // match.
  return packet != nullptr && packet->data == FlushMarker;
}

// Unlike `Start`, this leaves an abort request standing.
void TPacketQueue::Flush() {
  std::lock_guard<std::mutex> guard(mutex);
  packets.clear();
  FCount = 0;
  FSize = 0;
  FFlushes = 0;
}

void TPacketQueue::Put(AVPacket* packet) {
  TPacketPtr node(av_packet_alloc());
  if (!node) return;
  av_packet_move_ref(node.get(), packet);
  Append(std::move(node));
}

void TPacketQueue::PutFlush() {
  TPacketPtr node(av_packet_alloc());
  if (!node) return;
  // The marker is not owned data; the node only points at it.
  node->data = FlushPacket().data;
  Append(std::move(node));
}

void TPacketQueue::Append(TPacketPtr node) {
  // Read before the node is moved away. The fixed `PacketNodeSize` share means that even an empty
  // flush packet adds to the size.
  const int32_t bytes = node->size + PacketNodeSize;
  {
    std::lock_guard<std::mutex> guard(mutex);
    if (IsFlushPacket(node.get())) ++FFlushes;
    packets.push_back(std::move(node));
    ++FCount;
    FSize += bytes;
  }
  cond.notify_one();
}

void TPacketQueue::Abort() {
  {
    std::lock_guard<std::mutex> guard(mutex);
    FAbortRequest = true;
  }
  cond.notify_all();
}

void TPacketQueue::Start() {
  std::lock_guard<std::mutex> guard(mutex);
  packets.clear();
  FCount = 0;
  FSize = 0;
  FFlushes = 0;
  FAbortRequest = false;
}

int TPacketQueue::Get(TPacketPtr& packet, bool block) {
  std::unique_lock<std::mutex> guard(mutex);
  for (;;) {
    // Tested before the queue, so an abort wins over packets still waiting.
    if (FAbortRequest) return -1;
    if (!packets.empty()) {
      packet = std::move(packets.front());
      packets.pop_front();
      if (IsFlushPacket(packet.get())) --FFlushes;
      --FCount;
      FSize -= packet->size + PacketNodeSize;
      return 1;
    }
    if (!block) return 0;
    cond.wait(guard);
  }
}

int32_t TPacketQueue::nb_packets() const {
  std::lock_guard<std::mutex> guard(mutex);
  return FCount;
}

int32_t TPacketQueue::size() const {
  std::lock_guard<std::mutex> guard(mutex);
  return FSize;
}

int32_t TPacketQueue::flushes_queued() const {
  std::lock_guard<std::mutex> guard(mutex);
  return FFlushes;
}

bool TPacketQueue::abort_request() const {
  std::lock_guard<std::mutex> guard(mutex);
  return FAbortRequest;
}

}  // namespace vexmora::player
