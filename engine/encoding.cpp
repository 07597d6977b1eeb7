// Encoding: frames to the encoders, in the run's thread or through a worker
// per encoder, and the finished packets to the writer.
#include <system_error>

#include "engine/ffmpeg_exception.h"
#include "engine/transcode_run.h"
#include "medialib/logger.h"

namespace vexmora {

// One worker per encoder: the streams of the inputs of a join share theirs.
// An encoder that has a worker already keeps it.
void TRun::StartEncoderWorkers() {
  for (const auto& ost : FOst) {
    if (!ost->encoding_needed) continue;
    const AVMediaType type = ost->enc->codec_type;
    if (type != AVMEDIA_TYPE_AUDIO && type != AVMEDIA_TYPE_VIDEO) continue;
    if (FEncoderWorkers.contains(ost->enc)) continue;
    try {
      FEncoderWorkers[ost->enc] = std::make_unique<TEncoderWorker>(ost->enc);
    } catch (const std::system_error& error) {
      // Workers only make the encoding faster; this thread encodes the rest.
      TFFLogger::Instance().Log(&T, llWarning,
                                std::string("No encoding thread could be started: ") + error.code().message());
      return;
    }
  }
}

// Between packets nothing is left inside this thread's encoding: every
// packet the encoders finished so far is written, so a worker can take over
// an encoder at any packet.
void TRun::TakeOfferedThreads() {
  const std::optional<int> offered = T.OfferedCodecThreads();
  if (offered == FOfferTaken) return;
  FOfferTaken = offered;
  if (T.EncodesOnWorkers(offered)) StartEncoderWorkers();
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
