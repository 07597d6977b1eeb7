/*
 * Mixes one 24-bit picture into another in place, after cutting the row and column range down to
 * the part both pictures share. The range is settled first, so the pixel loop needs no bounds
 * checks, and an empty range draws nothing.
 */
#include "component/alpha_blend.h"

#include <algorithm>

namespace vexmora {

void AlphaBlendImage(TBitmap& destination, const TBitmap& image, int left, int top,
                     int32_t transparentColor, int alpha) {
  alpha = std::clamp(alpha, 0, 255);
  const uint8_t red = static_cast<uint8_t>(transparentColor & 0xFF);
  const uint8_t green = static_cast<uint8_t>((transparentColor >> 8) & 0xFF);
  const uint8_t blue = static_cast<uint8_t>((transparentColor >> 16) & 0xFF);
  // Positions left of or above the frame clip the image there too.
  const int firstRow = std::max(top, 0);
  const int lastRow = std::min(destination.Height(), top + image.Height());
  const int firstColumn = std::max(left, 0);
  const int lastColumn = std::min(destination.Width(), left + image.Width());
  for (int y = firstRow; y < lastRow; ++y) {
    uint8_t* target = destination.ScanLine(y);
    const uint8_t* source = image.ScanLine(y - top);
    for (int x = firstColumn; x < lastColumn; ++x) {
      const uint8_t* s = source + (x - left) * 3;
      uint8_t* d = target + x * 3;
      if (s[0] == blue && s[1] == green && s[2] == red) continue;
      // The two weights add up to 255, so the result stays within a byte: s = 200 over d = 100
      // with alpha 128 gives 38300 / 255 = 150.
      for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((s[c] * alpha + d[c] * (255 - alpha)) / 255);
    }
  }
}

}  // namespace vexmora
