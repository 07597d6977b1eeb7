// Encoding on worker threads: one worker per encoder, fed through a short
// queue by the run's thread, which writes the packets the workers finish.
#include "engine/encoder_pipeline.h"

#include "engine/ffmpeg_exception.h"
#include "engine/run_structures.h"

namespace vexmora {

TEncoderWorker::TEncoderWorker(AVCodecContext* encoder)
    : FEncoder(encoder),
      FFailure(encoder->codec_type == AVMEDIA_TYPE_AUDIO ? "Audio encoding failed" : "Video encoding failed"),
      FJobs(QueueLength),
      FThread([this] { Run(); }) {}

TEncoderWorker::~TEncoderWorker() {
  FJobs.Close();
  FResults.Close();
  FThread.Join();
}

void TEncoderWorker::Send(TAVOutputStream& ost, TFramePtr frame) {
  if (FJobs.Push(TJob{&ost, std::move(frame)})) ++FJobsSent;
}

std::vector<TEncodedPacket> TEncoderWorker::Take(bool all) {
  std::vector<TEncodedPacket> packets;
  while (!all || FJobsDone < FJobsSent) {
    std::optional<TResult> result = all ? FResults.Pop() : FResults.TryPop();
    if (!result) break;
    if (result->failed) throw FFmpegException(FFailure);
    if (result->jobDone)
      ++FJobsDone;
    else
      packets.push_back(std::move(result->encoded));
  }
  return packets;
}

void TEncoderWorker::Run() {
  while (std::optional<TJob> job = FJobs.Pop()) {
    if (!FFailed) FFailed = !Encode(*job);
    TResult done;
    done.jobDone = true;
    done.failed = FFailed;
    if (!FResults.Push(std::move(done))) return;
  }
}

bool TEncoderWorker::Encode(TJob& job) {
  // A drained encoder refuses a second drain; that is no failure.
  if (avcodec_send_frame(FEncoder, job.frame.get()) < 0 && job.frame != nullptr) return false;
  for (;;) {
    TPacketPtr packet(av_packet_alloc());
    if (!packet) return false;
    const int received = avcodec_receive_packet(FEncoder, packet.get());
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
    if (received < 0) return false;
    TResult result;
    result.encoded.ost = job.ost;
    result.encoded.packet = std::move(packet);
    if (FEncoder->stats_out != nullptr) result.encoded.stats = FEncoder->stats_out;
    if (!FResults.Push(std::move(result))) return true;
  }
}

}  // namespace vexmora
