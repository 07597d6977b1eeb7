/*
 * Pins down the row layout of TBitmap and what a resize does to its pixels.
 */
#include "platform/bitmap.h"

#include <gtest/gtest.h>

namespace vexmora {
namespace {

// A width of 5 needs 15 bytes and is padded to 16; a width of 4 needs 12 and gets no padding.
TEST(Bitmap, RowsArePaddedToFourBytes) {
  struct TCase {
    int Width, Stride;
  } cases[] = {{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}, {320, 960}, {321, 964}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Width);
    TBitmap bitmap(c.Width, 3);
    EXPECT_EQ(bitmap.Stride(), c.Stride);
    EXPECT_EQ(bitmap.SizeInBytes(), static_cast<std::size_t>(c.Stride * 3));
    EXPECT_EQ(bitmap.ScanLine(2) - bitmap.ScanLine(0), 2 * c.Stride);
  }
}

TEST(Bitmap, ResizeClearsAndEmptySizesGiveAnEmptyPicture) {
  TBitmap bitmap(2, 2);
  bitmap.ScanLine(1)[0] = 200;
  // Setting the size it already has must still clear the pixels.
  bitmap.SetSize(2, 2);
  EXPECT_EQ(bitmap.ScanLine(1)[0], 0);
  bitmap.SetSize(0, 5);
  EXPECT_TRUE(bitmap.Empty());
  EXPECT_EQ(bitmap.SizeInBytes(), 0u);
}

}  // namespace
}  // namespace vexmora
