#include "platform/bitmap.h"

namespace vexmora {

void TBitmap::SetSize(int width, int height) {
  if (width <= 0 || height <= 0) {
    FWidth = FHeight = 0;
    FPixels.clear();
    return;
  }
  FWidth = width;
  FHeight = height;
  FPixels.assign(static_cast<std::size_t>(StrideFor(width)) * static_cast<std::size_t>(height), 0);
}

}  // namespace vexmora
