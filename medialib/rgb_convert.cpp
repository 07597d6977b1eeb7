#include "medialib/rgb_convert.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace vexmora {

namespace {

// A BGR24 frame of even size whose rows are laid out like the bitmap's can be
// copied as it is, without a scaler.
bool UsableDirectly(const TPicturePlanes& frame, AVPixelFormat pixelFormat, int height, int width) {
  return pixelFormat == AV_PIX_FMT_BGR24 && width % 2 == 0 && height % 2 == 0 &&
         frame.LineSize[0] == TBitmap::StrideFor(width);
}

bool ScaleIntoBuffer(TRGBConvertContext& context, const TPicturePlanes& frame,
                     AVPixelFormat pixelFormat, int height, int width) {
  // The scaler aborts the process on formats it cannot read, so ask first.
  if (pixelFormat < 0 || sws_isSupportedInput(pixelFormat) == 0) return false;
  const int needed = av_image_get_buffer_size(context.RGBPixFmt, width, height, 1);
  if (needed < 0) return false;
  if (needed > context.RGBBufSize) {
    av_freep(&context.RGBBuf);
    context.RGBBuf = static_cast<uint8_t*>(av_malloc(static_cast<size_t>(needed)));
    context.RGBBufSize = context.RGBBuf != nullptr ? needed : 0;
    if (context.RGBBuf == nullptr) return false;
  }
  av_image_fill_arrays(context.RGBPicture.Data.data(), context.RGBPicture.LineSize.data(),
                       context.RGBBuf, context.RGBPixFmt, width, height, 1);
  context.toRGB_convert_ctx =
      sws_getCachedContext(context.toRGB_convert_ctx, width, height, pixelFormat, width, height,
                           context.RGBPixFmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (context.toRGB_convert_ctx == nullptr) return false;
  sws_scale(context.toRGB_convert_ctx, frame.Data.data(), frame.LineSize.data(), 0, height,
            context.RGBPicture.Data.data(), context.RGBPicture.LineSize.data());
  return true;
}

}  // namespace

TRGBConvertContext::~TRGBConvertContext() { ResetRGBConvertContext(*this); }

void ResetRGBConvertContext(TRGBConvertContext& context) {
  context.Bitmap.reset();
  av_freep(&context.RGBBuf);
  context.RGBBufSize = 0;
  sws_freeContext(context.toRGB_convert_ctx);
  sws_freeContext(context.fromRGB_convert_ctx);
  context.toRGB_convert_ctx = nullptr;
  context.fromRGB_convert_ctx = nullptr;
  context.RGBPixFmt = AV_PIX_FMT_BGR24;
  context.BMPPixFmt = 24;
  context.RGBPicture = {};
  context.RGBPictureRef = {};
}

bool ConvertToBitmap(TRGBConvertContext& context, const TPicturePlanes& frame,
                     AVPixelFormat pixelFormat, int height, int width) {
  if (!context.Bitmap) context.Bitmap = std::make_unique<TBitmap>();
  context.Bitmap->SetSize(width, height);
  if (context.Bitmap->Empty()) return false;

  if (UsableDirectly(frame, pixelFormat, height, width)) {
    context.RGBPictureRef = frame;
  } else {
    if (!ScaleIntoBuffer(context, frame, pixelFormat, height, width)) return false;
    context.RGBPictureRef = context.RGBPicture;
  }
  const TPicturePlanes& source = context.RGBPictureRef;
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  for (int row = 0; row < height; ++row)
    std::memcpy(context.Bitmap->ScanLine(row), source.Data[0] + static_cast<ptrdiff_t>(row) * source.LineSize[0],
                rowBytes);
  return true;
}

TPicturePlanes PlanesOf(const AVFrame* frame) {
  TPicturePlanes planes;
  for (size_t i = 0; i < planes.Data.size(); ++i) {
    planes.Data[i] = frame->data[i];
    planes.LineSize[i] = frame->linesize[i];
  }
  return planes;
}

}  // namespace vexmora
