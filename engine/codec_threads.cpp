// How many threads the codecs of a task get.
#include "engine/codec_threads.h"

#include <algorithm>

#include "engine/conversion_task.h"

namespace vexmora {

int CodecThreadShare(int processors, int runningTasks) {
  if (runningTasks <= 1) return WholeMachine;
  if (processors < 1) return 1;
  // Rounded to the nearest: three tasks on eight processors get three
  // threads each rather than two and leave less of the machine idle.
  return std::max(1, (processors + runningTasks / 2) / runningTasks);
}

int CodecThreadCount(std::optional<int> ownCount, std::optional<int> share, bool codecUsesThreads) {
  if (ownCount) return *ownCount;
  if (!codecUsesThreads || !share) return 1;
  return *share;
}

bool EncodesOnWorkers(std::optional<int> share, int processors) {
  if (!share) return false;
  return *share == WholeMachine ? processors > 1 : *share > 1;
}

bool CodecUsesThreads(const AVCodec* codec) {
  constexpr int threading = AV_CODEC_CAP_FRAME_THREADS | AV_CODEC_CAP_SLICE_THREADS | AV_CODEC_CAP_OTHER_THREADS;
  return codec != nullptr && (codec->capabilities & threading) != 0;
}

std::optional<int> TCustomFFmpeg::OwnCodecThreads() const {
  if (FOptions && FOptions->Recorded("threads"))
    return static_cast<int>(FOptions->CodecOptionInt(false, "threads"));
  if (Fthread_count != 1) return Fthread_count;
  return std::nullopt;
}

// The task's own thread count goes first here too: one thread asked for
// means no workers either.
bool TCustomFFmpeg::EncodesOnWorkers(std::optional<int> share) const {
  const std::optional<int> own = OwnCodecThreads();
  return vexmora::EncodesOnWorkers(own ? own : share, ProcessorCount());
}

bool TCustomFFmpeg::EncodesOnWorkers() const { return EncodesOnWorkers(GrantedCodecThreads); }

void TCustomFFmpeg::OfferCodecThreads(int share) { FOfferedCodecThreads = std::max(share, 0); }

std::optional<int> TCustomFFmpeg::OfferedCodecThreads() const {
  const int offered = FOfferedCodecThreads;
  if (offered == NoCodecThreadOffer) return std::nullopt;
  return offered;
}

int TCustomFFmpeg::EncoderThreads(const AVCodec* codec) const {
  return CodecThreadCount(OwnCodecThreads(), GrantedCodecThreads, CodecUsesThreads(codec));
}

// A run with a time limit stops reading when its outputs reach the limit;
// the pictures a frame-threaded decoder still holds back then would be
// drained into the output and make the clip longer. Such runs decode with one
// thread. (Encoders may keep theirs: what was handed to them counts.)
int TCustomFFmpeg::DecoderThreads(const AVCodec* codec) const {
  const bool endsAtTimeLimit = Frecording_time != INT64_MAX;
  return CodecThreadCount(OwnCodecThreads(), GrantedCodecThreads, CodecUsesThreads(codec) && !endsAtTimeLimit);
}

}  // namespace vexmora
