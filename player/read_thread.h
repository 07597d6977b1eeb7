#pragma once

#include <cstdint>
#include <vector>

#include "medialib/ffmpeg.h"

namespace vexmora::player {

struct TVideoState;

struct TStreamChoice {
  int Audio = -1;
  int Video = -1;
  int Subtitle = -1;
};

// Picks the streams to play: each wanted counter names the stream of that
// number among those of its kind (0 the first, the last when there are fewer,
// -1 none). Subtitles go with video.
TStreamChoice ChooseStreams(const std::vector<AVMediaType>& kinds, int wantedAudio,
                            int wantedVideo, int wantedSubtitle, bool audioDisabled,
                            bool videoDisabled);

// The read thread: opens the file, opens the chosen streams, then feeds the
// packet queues and serves seeks until the state is aborted.
void ReadThread(TVideoState& is);

// What the packet queues hold; a stream that is not open has no queue.
struct TQueueLevels {
  int32_t AudioBytes = 0;
  int32_t VideoBytes = 0;
  int32_t SubtitleBytes = 0;
  int32_t VideoPackets = 0;
  int32_t SubtitlePackets = 0;
  bool HasAudio = false;
  bool HasVideo = false;
  bool HasSubtitle = false;
};

// True when the queues hold enough: the total limit is exceeded, or every
// open stream has its minimum.
bool QueuesFull(const TQueueLevels& levels);

}  // namespace vexmora::player
