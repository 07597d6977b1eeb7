#pragma once

#include <cstdint>

#include "platform/bitmap.h"

namespace vexmora {

// Blends `image` onto `destination` with its top-left corner at (left, top):
// each component becomes (s * alpha + d * (255 - alpha)) / 255; image pixels
// of exactly `transparentColor` (0x00BBGGRR) are not drawn. The image is
// clipped at every edge of the destination.
void AlphaBlendImage(TBitmap& destination, const TBitmap& image, int left, int top,
                     int32_t transparentColor, int alpha);

}  // namespace vexmora
