#pragma once

#include <cstdint>

#include "flvwriter/flv_writer.h"
#include "medialib/ffmpeg.h"

// What the writer's pictures and sound show (see TFlvPicture and TFlvSound).
namespace vexmora::flvwriter {

// Whether a flash (and its beep) lasts at `seconds` of the shared time line.
bool FlashAt(const TFlvParams& params, double seconds);
// Draws picture `frame_index` into a YUV 4:2:0 frame; `flash` makes it white.
void FillVideoFrame(AVFrame* frame, int64_t frame_index, const TFlvParams& params, bool flash);
// Writes the sound from sample `first_sample` on into the frame's samples.
void FillAudioFrame(AVFrame* frame, int64_t first_sample, const TFlvParams& params);

}  // namespace vexmora::flvwriter
