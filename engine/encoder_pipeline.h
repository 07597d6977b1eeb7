#pragma once

#include <optional>
#include <string>
#include <vector>

#include "medialib/av_owners.h"
#include "medialib/ffmpeg.h"
#include "platform/worker_thread.h"

namespace vexmora {

struct TAVOutputStream;

// A packet an encoder finished, for the stream that sent the encoder its
// latest frame (a run writes an encoder's packets through the stream that
// fed it last).
struct TEncodedPacket {
  TAVOutputStream* ost = nullptr;
  TPacketPtr packet;
  std::string stats;  // the encoder's two-pass statistics after this packet
};

// One encoder on a thread of its own. The run's thread keeps deciding what is
// encoded and when (times, frame counts, limits, the muxer); the worker only
// sends the frames to the encoder and collects its packets, which the run's
// thread takes back and writes. A codec without threading of its own thus
// encodes while the run's thread decodes and converts the next frames.
class TEncoderWorker {
 public:
  // The encoder is open and is used by the worker alone until it is gone.
  explicit TEncoderWorker(AVCodecContext* encoder);
  TEncoderWorker(const TEncoderWorker&) = delete;
  TEncoderWorker& operator=(const TEncoderWorker&) = delete;
  // Drops what was not encoded yet and waits for the frame in hand.
  ~TEncoderWorker();

  // Hands `frame` to the encoder as the next of `ost`; without a frame the
  // encoder is drained. Waits while the worker is `QueueLength` frames behind.
  void Send(TAVOutputStream& ost, TFramePtr frame);

  // The packets finished so far, in order; with `all`, waits until every
  // frame sent was encoded. Raises FFmpegException ("Audio encoding failed",
  // "Video encoding failed") once the encoder failed.
  std::vector<TEncodedPacket> Take(bool all);

  // Frames a worker may have waiting: enough to ride out the uneven cost of
  // frames, few enough to keep memory and the lag of the written output small.
  static constexpr size_t QueueLength = 8;

 private:
  struct TJob {
    TAVOutputStream* ost = nullptr;
    TFramePtr frame;
  };
  // A packet, or the end of one job (with the failure when the encoder failed).
  struct TResult {
    TEncodedPacket encoded;
    bool jobDone = false;
    bool failed = false;
  };

  void Run();
  // False when the encoder failed.
  bool Encode(TJob& job);

  AVCodecContext* const FEncoder;
  const char* const FFailure;
  TWorkQueue<TJob> FJobs;
  TWorkQueue<TResult> FResults;
  int64_t FJobsSent = 0;  // by the run's thread
  int64_t FJobsDone = 0;  // taken back by the run's thread
  bool FFailed = false;   // worker side: the encoder failed, later jobs are skipped
  TWorkerThread FThread;  // last: starts once the rest is made
};

}  // namespace vexmora
