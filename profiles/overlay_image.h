#pragma once

#include <memory>
#include <string>

#include "platform/bitmap.h"

namespace vexmora {

// Reads a picture file in any format the image readers know (BMP, JPEG, GIF,
// PNG, TIFF, XPM, ...) into a 24-bit bitmap. The first frame of an animation
// is taken. nullptr when the file cannot be read or decoded.
std::unique_ptr<TBitmap> LoadOverlayImage(const std::string& fileName);

}  // namespace vexmora
