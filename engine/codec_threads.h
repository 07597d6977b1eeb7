#pragma once

#include <optional>

#include "medialib/ffmpeg.h"

namespace vexmora {

// The share of a task that has the machine to itself: each codec opens with
// the codec library's automatic thread count, which sizes its threads for all
// processors the way that codec works best (libx264 takes one and a half per
// processor, frame-threaded decoders one more than there are processors).
inline constexpr int WholeMachine = 0;

// Threads for each codec of a task when `runningTasks` tasks run side by side
// on `processors`: together they about fill the machine, every task has at
// least one, and a task alone has the whole machine.
int CodecThreadShare(int processors, int runningTasks);

// The thread count a codec opens with: the task's own count when it has one,
// otherwise its share. A codec that cannot use threads keeps one, and so do
// the codecs of a task that was given no share.
int CodecThreadCount(std::optional<int> ownCount, std::optional<int> share, bool codecUsesThreads);

// Whether a task's encoders each run on a worker thread of their own, fed by
// the thread that decodes: only when the task's share is more than one
// processor, so that tasks sharing a busy machine pay nothing for it.
bool EncodesOnWorkers(std::optional<int> share, int processors);

// Whether the codec can spread its work over threads at all.
bool CodecUsesThreads(const AVCodec* codec);

}  // namespace vexmora
