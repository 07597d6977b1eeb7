#include "medialib/rgb_convert.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace vexmora {

namespace {

// The scaler's block of pixels and the alignment of its rows.
constexpr int ScalerBlockPixels = 32;
constexpr int RowAlignment = 64;

// Row bytes of the conversion buffer for `width` pixels; -1 for an unknown format.
int RGBLineSize(AVPixelFormat format, int width) {
  const int lineSize = av_image_get_linesize(format, FFALIGN(width, ScalerBlockPixels), 0);
  return lineSize < 0 ? -1 : FFALIGN(lineSize, RowAlignment);
}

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
  const int needed = RGBBufferSize(context.RGBPixFmt, width, height);
  if (needed < 0) return false;
  if (needed > context.RGBBufSize) {
    context.RGBBuf.reset();
    context.RGBBuf.reset(static_cast<uint8_t*>(av_malloc(static_cast<size_t>(needed))));
    context.RGBBufSize = context.RGBBuf ? needed : 0;
    if (!context.RGBBuf) return false;
  }
  context.RGBPicture = {};
  context.RGBPicture.Data[0] = context.RGBBuf.get();
  context.RGBPicture.LineSize[0] = RGBLineSize(context.RGBPixFmt, width);
  SwsContext* scaler =
      ReuseScaler(context.toRGB_convert_ctx, width, height, pixelFormat, width, height, context.RGBPixFmt, SWS_BICUBIC);
  if (scaler == nullptr) return false;
  sws_scale(scaler, frame.Data.data(), frame.LineSize.data(), 0, height,
            context.RGBPicture.Data.data(), context.RGBPicture.LineSize.data());
  return true;
}

}  // namespace

int RGBBufferSize(AVPixelFormat format, int width, int height) {
  // Only packed formats: the bitmap is filled from the first plane.
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
  const int lineSize = RGBLineSize(format, width);
  if (descriptor == nullptr || (descriptor->flags & AV_PIX_FMT_FLAG_PLANAR) != 0 || lineSize < 0 || height <= 0)
    return -1;
  return lineSize * height + RowAlignment;
}

void ResetRGBConvertContext(TRGBConvertContext& context) {
  context.Bitmap.reset();
  context.RGBBuf.reset();
  context.RGBBufSize = 0;
  context.toRGB_convert_ctx.reset();
  context.fromRGB_convert_ctx.reset();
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
