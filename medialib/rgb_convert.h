#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "medialib/av_owners.h"
#include "medialib/ffmpeg.h"
#include "platform/bitmap.h"

namespace vexmora {

// Planes and line sizes of a picture.
struct TPicturePlanes {
  std::array<uint8_t*, 4> Data{};
  std::array<int, 4> LineSize{};
};

// Turns decoded frames of any pixel format into a 24-bit bitmap. One context
// per use site; its bitmap, buffer and scalers live as long as the context
// and are reused for every frame (the buffer only grows).
struct TRGBConvertContext {
  TRGBConvertContext() = default;
  TRGBConvertContext(const TRGBConvertContext&) = delete;
  TRGBConvertContext& operator=(const TRGBConvertContext&) = delete;

  AVPixelFormat RGBPixFmt = AV_PIX_FMT_BGR24;
  int BMPPixFmt = 24;  // bits per pixel of the bitmap
  std::unique_ptr<TBitmap> Bitmap;
  TAVMemoryPtr<uint8_t> RGBBuf;
  int RGBBufSize = 0;
  TPicturePlanes RGBPicture;
  TPicturePlanes RGBPictureRef;  // the planes the bitmap was last filled from
  TSwsPtr toRGB_convert_ctx;
  TSwsPtr fromRGB_convert_ctx;
};

void ResetRGBConvertContext(TRGBConvertContext& context);

// The bytes the conversion buffer takes for a picture of `format`: every row
// padded to a whole number of the scaler's blocks and the buffer's end padded
// too, since the scaler writes whole blocks of pixels, past the last pixel of
// a row whose width is not a multiple of its block. -1 for an unknown format.
int RGBBufferSize(AVPixelFormat format, int width, int height);

// Fills `context.Bitmap` with the frame; false when no scaler can be had for
// its format.
bool ConvertToBitmap(TRGBConvertContext& context, const TPicturePlanes& frame,
                     AVPixelFormat pixelFormat, int height, int width);

// The planes of a decoded frame.
TPicturePlanes PlanesOf(const AVFrame* frame);

}  // namespace vexmora
