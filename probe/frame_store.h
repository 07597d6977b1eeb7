#pragma once

#include "medialib/ffmpeg.h"
#include "probe/probe_types.h"

namespace vexmora {

// Empties the record; the buffer is kept for the next frame.
void ClearFrameInfo(TFrameInfo& info);

// Copies the picture of `frame` into the record's buffer (grown when too
// small) and takes its format, size, key-frame flag and picture type.
// False when the buffer cannot be had; the record is then left empty.
bool CopyFramePicture(TFrameInfo& info, const AVFrame* frame);

}  // namespace vexmora
