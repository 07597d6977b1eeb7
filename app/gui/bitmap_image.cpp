#include "app/gui/bitmap_image.h"

namespace vexmora {

QImage ImageOf(const TBitmap& bitmap) {
  if (bitmap.Empty()) return {};
  // A view over the bitmap's rows (same byte order and padding), copied.
  const QImage view(bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.Stride(), QImage::Format_BGR888);
  return view.copy();
}

}  // namespace vexmora
