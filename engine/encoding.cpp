// Encoding: frames to the encoders, in the run's thread or through a worker
// per encoder, and the finished packets to the writer.
#include "engine/ffmpeg_exception.h"
#include "engine/transcode_run.h"

namespace vexmora {

// One worker per encoder: the streams of the inputs of a join share theirs.
void TRun::StartEncoderWorkers() {
  if (!T.EncodesOnWorkers()) return;
  for (const auto& ost : FOst) {
    if (!ost->encoding_needed) continue;
    const AVMediaType type = ost->enc->codec_type;
    if (type != AVMEDIA_TYPE_AUDIO && type != AVMEDIA_TYPE_VIDEO) continue;
    std::unique_ptr<TEncoderWorker>& worker = FEncoderWorkers[ost->enc];
    if (!worker) worker = std::make_unique<TEncoderWorker>(ost->enc);
  }
}

void TRun::Encode(TAVOutputStream& ost, TFramePtr frame) {
  const auto found = FEncoderWorkers.find(ost.enc);
  if (found == FEncoderWorkers.end()) {
    // A drained encoder refuses a second drain; that is no failure.
    if (avcodec_send_frame(ost.enc, frame.get()) < 0 && frame != nullptr)
      throw FFmpegException(ost.enc->codec_type == AVMEDIA_TYPE_AUDIO ? "Audio encoding failed"
                                                                       : "Video encoding failed");
    ReceiveAndWrite(ost);
    return;
  }
  const bool drain = frame == nullptr;
  found->second->Send(ost, std::move(frame));
  WriteFinishedPackets(*found->second, drain);
}

void TRun::WriteWorkersPackets(bool all) {
  for (auto& [encoder, worker] : FEncoderWorkers) WriteFinishedPackets(*worker, all);
}

void TRun::WriteFinishedPackets(TEncoderWorker& worker, bool all) {
  for (TEncodedPacket& encoded : worker.Take(all))
    WriteEncodedPacket(*encoded.ost, encoded.packet.get(), encoded.stats.empty() ? nullptr : encoded.stats.c_str());
}

}  // namespace vexmora
