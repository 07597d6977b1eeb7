#pragma once

#include <cstdint>

#include "medialib/ffmpeg.h"
#include "medialib/rgb_convert.h"

namespace vexmora::player {

struct TVideoState;

// The video decoding thread: packets in, pictures into the one-slot queue.
void VideoThread(TVideoState& is);

// Time stamp of a decoded picture in stream units: the reordered time stamp
// when asked for or when the packet had no DTS, else the DTS, else 0.
int64_t PictureTimeStamp(int64_t reorderedPts, int64_t packetDts, bool decoderReorderPts);

// Planes of `frame` (`height` rows), upside down when `flip`: each plane
// starts at its last row and walks upwards.
TPicturePlanes SourcePlanes(const AVFrame* frame, int height, bool flip);

}  // namespace vexmora::player
