/*
 * Checks the conversion of decoded pictures to 24-bit BGR bitmaps. FlatFrame builds a picture of
 * one colour, ConvertToBitmap turns it into the bitmap held by a TRGBConvertContext, and
 * ExpectFlatBitmap compares the pixels with that colour. The context carries the scaler, the
 * buffer and the bitmap from one call to the next, so several tests look at what it keeps, reuses
 * or leaves unset, not just at the picture.
 */
#include "medialib/rgb_convert.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace vexmora {
namespace {

// A frame of one flat colour, given in BGR, in the requested pixel format.
TFramePtr FlatFrame(AVPixelFormat format, int width, int height, uint8_t b, uint8_t g, uint8_t r) {
  TFramePtr bgr(av_frame_alloc());
  bgr->format = AV_PIX_FMT_BGR24;
  bgr->width = width;
  bgr->height = height;
  // Alignment 1 packs the rows tightly: a width of 8 gives 24-byte rows and a width of 7 gives 21.
  // The test of the copy without scaler depends on this.
  EXPECT_GE(av_frame_get_buffer(bgr.get(), 1), 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* pixel = bgr->data[0] + y * bgr->linesize[0] + x * 3;
      pixel[0] = b;
      pixel[1] = g;
      pixel[2] = r;
    }
  if (format == AV_PIX_FMT_BGR24) return bgr;

  TFramePtr converted(av_frame_alloc());
  converted->format = format;
  converted->width = width;
  converted->height = height;
  EXPECT_GE(av_frame_get_buffer(converted.get(), 0), 0);
  const TSwsPtr scaler(
      sws_getContext(width, height, AV_PIX_FMT_BGR24, width, height, format, SWS_BICUBIC, nullptr, nullptr, nullptr));
  sws_scale(scaler.get(), bgr->data, bgr->linesize, 0, height, converted->data, converted->linesize);
  return converted;
}

// ASSERT needs a void function and leaves just this helper, at the first wrong pixel, so a bad
// picture gives one message instead of thousands. The subtraction is done in int, so 38 - 40 is -2
// and does not wrap.
void ExpectFlatBitmap(const TBitmap& bitmap, uint8_t b, uint8_t g, uint8_t r, int tolerance) {
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) {
      const uint8_t* pixel = bitmap.ScanLine(y) + x * 3;
      ASSERT_LE(std::abs(pixel[0] - b), tolerance) << x << "," << y;
      ASSERT_LE(std::abs(pixel[1] - g), tolerance) << x << "," << y;
      ASSERT_LE(std::abs(pixel[2] - r), tolerance) << x << "," << y;
    }
}

TEST(ConvertToBitmap, AnyFormatBecomesABgrBitmapOfTheFrameSize) {
  struct TCase {
    AVPixelFormat Format;
    int Width, Height;
    int Tolerance;
  } cases[] = {{AV_PIX_FMT_YUV420P, 64, 48, 4},
               {AV_PIX_FMT_YUV422P, 30, 20, 4},
               {AV_PIX_FMT_RGB24, 17, 9, 0},
               {AV_PIX_FMT_BGR24, 7, 5, 0}};  // odd size: goes through the scaler
  // One context serves all rows of the table, so the bitmap has to follow the changing frame size.
  // The YUV rows get a tolerance because converting there and back rounds the colours.
  TRGBConvertContext context;
  for (const auto& c : cases) {
    SCOPED_TRACE(av_get_pix_fmt_name(c.Format));
    const TFramePtr frame = FlatFrame(c.Format, c.Width, c.Height, 40, 160, 220);
    ASSERT_TRUE(ConvertToBitmap(context, PlanesOf(frame.get()), c.Format, c.Height, c.Width));
    ASSERT_NE(context.Bitmap, nullptr);
    EXPECT_EQ(context.Bitmap->Width(), c.Width);
    EXPECT_EQ(context.Bitmap->Height(), c.Height);
    // The reference points into the context's own buffer, which shows that the scaler's output was
    // used and not the frame itself.
    EXPECT_EQ(context.RGBPictureRef.Data[0], context.RGBBuf.get());
    ExpectFlatBitmap(*context.Bitmap, 40, 160, 220, c.Tolerance);
  }
}

TEST(ConvertToBitmap, EvenBgrFrameWithBitmapRowsIsCopiedWithoutScaler) {
  TRGBConvertContext context;
  const TFramePtr frame = FlatFrame(AV_PIX_FMT_BGR24, 8, 4, 1, 2, 3);  // 24-byte rows: already aligned
  ASSERT_TRUE(ConvertToBitmap(context, PlanesOf(frame.get()), AV_PIX_FMT_BGR24, 4, 8));
  // Here the reference borrows the frame's own pixels, so it must not be used after the frame is
  // freed. The shortcut fits because 8 * 3 = 24 is already a multiple of 4, the row alignment of a
  // bitmap.
  EXPECT_EQ(context.RGBPictureRef.Data[0], frame->data[0]);
  EXPECT_EQ(context.toRGB_convert_ctx, nullptr);
  EXPECT_EQ(context.RGBBuf, nullptr);
  ExpectFlatBitmap(*context.Bitmap, 1, 2, 3, 0);
}

TEST(ConvertToBitmap, BufferOnlyGrowsAndResetFreesEverything) {
  TRGBConvertContext context;
  const TFramePtr large = FlatFrame(AV_PIX_FMT_YUV420P, 64, 64, 0, 0, 0);
  const TFramePtr small = FlatFrame(AV_PIX_FMT_YUV420P, 16, 16, 255, 255, 255);
  ASSERT_TRUE(ConvertToBitmap(context, PlanesOf(large.get()), AV_PIX_FMT_YUV420P, 64, 64));
  const int largeSize = context.RGBBufSize;
  // The smaller picture reuses the buffer of the larger one; the buffer keeps its size while the
  // bitmap shrinks to 16 by 16.
  ASSERT_TRUE(ConvertToBitmap(context, PlanesOf(small.get()), AV_PIX_FMT_YUV420P, 16, 16));
  EXPECT_EQ(context.RGBBufSize, largeSize);
  EXPECT_EQ(context.Bitmap->Width(), 16);
  ExpectFlatBitmap(*context.Bitmap, 255, 255, 255, 6);

  ResetRGBConvertContext(context);
  EXPECT_EQ(context.Bitmap, nullptr);
  EXPECT_EQ(context.RGBBuf, nullptr);
  // The size must go back to zero with the buffer, or the next conversion could take a null buffer
  // for one that is big enough.
  EXPECT_EQ(context.RGBBufSize, 0);
  EXPECT_EQ(context.toRGB_convert_ctx, nullptr);
}

// The scaler writes whole blocks of pixels: into a buffer of tightly packed
// rows it wrote up to 24 bytes past the end whenever the width was not a
// multiple of 16, which corrupted the heap (the preview of a cropped picture
// aborted the program). Its writes are not checked by the sanitizers, so
// bytes behind the buffer the conversion asks for must stay as they were.
TEST(ConvertToBitmap, TheScalerNeverWritesPastTheBufferItIsGiven) {
  constexpr int Guard = 256;
  constexpr uint8_t GuardByte = 0xA5;
  for (const AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV422P, AV_PIX_FMT_RGB24}) {
    // Even widths suit the YUV formats, which store one chroma sample for two pixels of a row. The
    // range holds multiples of 16 as well as the widths between them.
    for (int width = 2; width <= 98; width += 2) {
      const int height = 6;
      SCOPED_TRACE(std::string(av_get_pix_fmt_name(format)) + " " + std::to_string(width) + "x" +
                   std::to_string(height));
      TRGBConvertContext context;
      const int size = RGBBufferSize(context.RGBPixFmt, width, height);
      ASSERT_GT(size, 0);
      // The buffer is big enough already, so the conversion keeps it.
      context.RGBBuf.reset(static_cast<uint8_t*>(av_malloc(static_cast<size_t>(size + Guard))));
      context.RGBBufSize = size + Guard;
      // The guard value is 165. The nearest channel of the test colour is 160 with a tolerance of
      // 4, so a pixel of the right colour written here cannot pass for an untouched guard byte.
      std::memset(context.RGBBuf.get() + size, GuardByte, Guard);
      const TFramePtr frame = FlatFrame(format, width, height, 40, 160, 220);
      ASSERT_TRUE(ConvertToBitmap(context, PlanesOf(frame.get()), format, height, width));
      int touched = 0;
      for (int index = size; index < size + Guard; ++index)
        touched += context.RGBBuf.get()[index] != GuardByte ? 1 : 0;
      EXPECT_EQ(touched, 0);
      ExpectFlatBitmap(*context.Bitmap, 40, 160, 220, 4);
    }
  }
}

TEST(ConvertToBitmap, FormatWithoutScalerFails) {
  TRGBConvertContext context;
  uint8_t bytes[64] = {};
  TPicturePlanes planes;
  planes.Data[0] = bytes;
  planes.LineSize[0] = 8;
  EXPECT_FALSE(ConvertToBitmap(context, planes, AV_PIX_FMT_NONE, 2, 2));
  // A valid format with an empty size must fail as well.
  EXPECT_FALSE(ConvertToBitmap(context, planes, AV_PIX_FMT_YUV420P, 0, 0));
}

}  // namespace
}  // namespace vexmora
