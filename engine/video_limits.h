#pragma once

// The largest pictures and fastest frame rates an output video may have.
// Beyond them no encoder of the program writes a sensible file: a profile's
// rate of 1,000,000,000 frames a second never finished (every input frame
// was repeated millions of times), and an input claiming 8000x8000 took
// minutes and gigabytes. Both are refused with a reason before anything is
// written.

#include <string>

#include "medialib/ffmpeg.h"

namespace vexmora {

// At most 1000 frames a second: the FLV container counts time in
// milliseconds, and MPEG-4 part 2 time bases run out above 65535 anyway.
inline constexpr int MaxFrameRate = 1000;
// The largest picture of any level of H.264 (level 6.2): 8192x4320, and no
// side longer than 8192.
inline constexpr int MaxPictureSide = 8192;
inline constexpr int64_t MaxPicturePixels = int64_t{8192} * 4320;

// Why an output video stream cannot have this rate or size; empty when it
// can. `asGiven` names the rate as the user gave it (a parsed rate is
// already cut down to 1001000).
std::string VideoRateProblem(AVRational rate, const std::string& asGiven = {});
std::string PictureSizeProblem(int width, int height);

}  // namespace vexmora
