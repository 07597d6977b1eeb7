#pragma once

#include <optional>

#include "medialib/ffmpeg.h"

namespace vexmora {

// Threads for each codec of a task when `runningTasks` tasks run side by side
// on `processors`: together they about fill the machine, and every task has
// at least one.
int CodecThreadShare(int processors, int runningTasks);

// The thread count a codec opens with: the task's own count when it has one,
// otherwise its share. A codec that cannot use threads keeps one, and so do
// the codecs of a task that was given no share.
int CodecThreadCount(std::optional<int> ownCount, int share, bool codecUsesThreads);

// Whether the codec can spread its work over threads at all.
bool CodecUsesThreads(const AVCodec* codec);

}  // namespace vexmora
