#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

#include "player/av_owners.h"

namespace vexmora::player {

// Buffering limits of the read thread: it stops reading when all queues hold
// more than this many bytes together, or once every open stream has enough.
inline constexpr int32_t MaxQueueSize = 15 * 1024 * 1024;
inline constexpr int32_t MinAudioQueueSize = 327680;
inline constexpr int32_t MinFrames = 5;
// Bytes counted per queued packet on top of its payload.
inline constexpr int32_t PacketNodeSize = 72;

// The packet that tells a decoder to drop what it buffered (after a seek). It
// is recognised by its data pointer, which points at the marker text.
const AVPacket& FlushPacket();
bool IsFlushPacket(const AVPacket* packet);

// One queue of demuxed packets between the read thread and a decoder.
class TPacketQueue {
 public:
  TPacketQueue() = default;
  TPacketQueue(const TPacketQueue&) = delete;
  TPacketQueue& operator=(const TPacketQueue&) = delete;

  // Frees every queued packet.
  void Flush();
  // Takes over the packet's data.
  void Put(AVPacket* packet);
  // Queues a flush packet.
  void PutFlush();
  // Ends the blocking `Get`s: they return -1 from now on.
  void Abort();
  // Clears the abort flag and the packets, for a new start.
  void Start();
  // -1 aborted, 0 empty (only when not blocking), 1 a packet in `packet`.
  int Get(TPacketPtr& packet, bool block);

  int32_t nb_packets() const;
  int32_t size() const;
  // Flush packets waiting in the queue (a served seek the decoder has not
  // reached yet).
  int32_t flushes_queued() const;
  bool abort_request() const;

 private:
  void Append(TPacketPtr node);

  mutable std::mutex mutex;
  std::condition_variable cond;
  std::deque<TPacketPtr> packets;
  int32_t FCount = 0;
  int32_t FSize = 0;
  int32_t FFlushes = 0;
  bool FAbortRequest = false;
};

}  // namespace vexmora::player
