/*
 * Draws recent audio samples as a waveform. WaveformStart picks a ring index for the left edge,
 * and DrawWaveform reads one interleaved frame per column from there. Both wrap their indexes, so
 * a window may cross the ring's end.
 */
#include "player/waveform.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace vexmora::player {

namespace {

// Samples searched for the trigger point.
constexpr int TriggerSearch = 1000;

// The % operator keeps the sign of a negative index, hence the second step: -3 in a ring of 131072
// gives 131069.
int Wrap(int index, int size) { return ((index % size) + size) % size; }

// Expects three bytes per pixel and does no clipping; callers keep x and y inside the surface.
void WhitePixel(TBitmap& surface, int x, int y) {
  uint8_t* pixel = surface.ScanLine(y) + static_cast<ptrdiff_t>(x) * 3;
  pixel[0] = pixel[1] = pixel[2] = 255;
}

void VerticalLine(TBitmap& surface, int x, int from, int to) {
  if (from > to) std::swap(from, to);
  from = std::max(from, 0);
  to = std::min(to, surface.Height() - 1);
  for (int y = from; y <= to; ++y) WhitePixel(surface, x, y);
}

}  // namespace

int WaveformStart(const std::vector<int16_t>& ring, int writeIndex, int channels, int width,
                  int delayFrames) {
  const int size = static_cast<int>(ring.size());
  if (size == 0 || channels <= 0) return 0;
  // For a width of 640, a delay of 2000 frames gives 1680 back; a delay of 500 would give 180, so
  // 640 is used.
  const int back = std::max(delayFrames - width / 2, width);
  const int origin = Wrap(writeIndex - back * channels, size);
  int start = origin;
  int best = INT_MIN;
  // Stepping by whole frames keeps to one channel; in stereo 500 positions are tried.
  for (int i = 0; i < TriggerSearch; i += channels) {
    const int index = Wrap(origin - i, size);
    const int a = ring[static_cast<size_t>(index)];
    const int b = ring[static_cast<size_t>(Wrap(index + 4 * channels, size))];
    const int c = ring[static_cast<size_t>(Wrap(index + 5 * channels, size))];
    const int d = ring[static_cast<size_t>(Wrap(index + 9 * channels, size))];
    const int score = a - d;
    // Accepts a sign change between the fourth and fifth frame after index, and prefers the
    // largest fall from a to d over nine frames. On a tie the position nearest origin stays; with
    // no crossing, start remains origin.
    if (score > best && ((b < 0) != (c < 0))) {
      best = score;
      start = index;
    }
  }
  return start;
}

void DrawWaveform(TBitmap& surface, const std::vector<int16_t>& ring, int start, int channels) {
  std::memset(surface.Bits(), 0, surface.SizeInBytes());
  const int size = static_cast<int>(ring.size());
  if (surface.Empty() || size == 0 || channels <= 0) return;
  const int band = surface.Height() / channels;
  // Full scale reaches 45% of the band to either side of the centre, leaving a margin: 480 rows
  // and two channels give bands of 240 and a scale of 108.
  const int scale = band * 9 / 20;
  for (int channel = 0; channel < channels; ++channel) {
    const int centre = channel * band + band / 2;
    for (int x = 0; x < surface.Width(); ++x) {
      const int sample = ring[static_cast<size_t>(Wrap(start + x * channels + channel, size))];
      const int length = sample * scale / 32768;
      // Positive samples go up, as y grows downwards: with a scale of 108, a sample of 16384 draws
      // 54 rows above the centre.
      VerticalLine(surface, x, centre, centre - length);
    }
  }
  for (int channel = 1; channel < channels; ++channel) {
    const int y = channel * band;
    if (y >= surface.Height()) break;
    for (int x = 0; x < surface.Width(); ++x) WhitePixel(surface, x, y);
  }
}

}  // namespace vexmora::player
