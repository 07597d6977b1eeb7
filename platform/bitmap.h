#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexmora {

// A 24-bit picture: three bytes per pixel in blue, green, red order, rows from
// the top, every row padded to a multiple of four bytes.
class TBitmap {
 public:
  TBitmap() = default;
  TBitmap(int width, int height) { SetSize(width, height); }

  // Resizes the picture; the pixels are cleared to black.
  void SetSize(int width, int height);

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Empty() const { return FWidth <= 0 || FHeight <= 0; }
  int Stride() const { return StrideFor(FWidth); }

  uint8_t* ScanLine(int row) { return FPixels.data() + static_cast<std::size_t>(row) * Stride(); }
  const uint8_t* ScanLine(int row) const {
    return FPixels.data() + static_cast<std::size_t>(row) * Stride();
  }
  uint8_t* Bits() { return FPixels.data(); }
  const uint8_t* Bits() const { return FPixels.data(); }
  std::size_t SizeInBytes() const { return FPixels.size(); }

  static int StrideFor(int width) { return ((width * 3) + 3) & ~3; }

 private:
  int FWidth = 0;
  int FHeight = 0;
  std::vector<uint8_t> FPixels;
};

}  // namespace vexmora
