#pragma once

#include <cstdint>
#include <vector>

#include "platform/bitmap.h"

namespace vexmora::player {

// Index in the ring of recent samples (interleaved `channels`) where the
// waveform window starts: the sample being heard, `delayFrames` frames behind
// the newest one at `writeIndex`, moved half a window towards the newest so
// that the window is centred on it (but at least one window back), then moved
// within the 1000 samples before that to a rising zero crossing so that a
// steady tone stands still on screen.
int WaveformStart(const std::vector<int16_t>& ring, int writeIndex, int channels, int width,
                  int delayFrames);

// Draws the window as a white line per column on black, one band of equal
// height per channel, white lines between the bands.
void DrawWaveform(TBitmap& surface, const std::vector<int16_t>& ring, int start, int channels);

}  // namespace vexmora::player
