#pragma once

#include <cstdint>

#include "medialib/ffmpeg.h"

namespace vexmora::player {

struct TVideoState;

// The subtitle decoding thread: bitmap subtitles into the ring of four.
void SubtitleThread(TVideoState& is);

// A palette entry 0xAARRGGBB as 0xAAYYUUVV (limited-range CCIR 601).
uint32_t RGBAToYUVA(uint32_t argb);

// Blends a bitmap subtitle rectangle (palette already in YUVA) into a YUV
// 4:2:0 picture; parts outside the picture are left out.
void BlendSubtitleRect(AVFrame* picture, const AVSubtitleRect& rect);

// Drops the current subtitle once it has ended at `videoTime` (or the next
// one has begun), or all of them after a stream change. Called by the refresh.
void DropEndedSubtitles(TVideoState& is, double videoTime);

// True when the current subtitle's time has come for a picture at `pictureTime`.
bool SubtitleDue(TVideoState& is, double pictureTime);

// Blends the current subtitle into the picture when its time has come.
void BlendCurrentSubtitle(TVideoState& is, AVFrame* picture, double pictureTime);

}  // namespace vexmora::player
