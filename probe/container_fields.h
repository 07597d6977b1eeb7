#pragma once

#include <cstdint>
#include <string>

#include "medialib/ffmpeg.h"

namespace vexmora {

// Values the container no longer keeps as fields of its own and that now live
// in its metadata.

// Seconds since 1970-01-01 UTC of the "creation_time" tag; 0 without one.
int64_t ContainerTimeStamp(const AVFormatContext* container);
// The leading number of the "year" (else "date") tag; 0 without one.
int32_t ContainerYear(const AVFormatContext* container);
// The leading number of the "track" tag ("3/12" gives 3); 0 without one.
int32_t ContainerTrack(const AVFormatContext* container);

// A time in `timeBase` units as µs; AV_NOPTS_VALUE stays.
int64_t ToMicroseconds(int64_t value, AVRational timeBase);

int32_t ClampToInt32(int64_t value);

}  // namespace vexmora
