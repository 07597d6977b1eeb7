#pragma once

// The program's 24-bit bitmaps as Qt images and back.

#include <QImage>

#include "platform/bitmap.h"

namespace vexmora {

// A deep copy of `bitmap` (QImage::Format_BGR888, the bitmap's own byte order).
QImage ImageOf(const TBitmap& bitmap);

}  // namespace vexmora
