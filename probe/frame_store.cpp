#include "probe/frame_store.h"

extern "C" {
#include <libavutil/imgutils.h>
}

namespace vexmora {

namespace {

// Rows aligned like the library's own buffers keep the scaler on its fast path.
constexpr int BufferAlignment = 32;

TPictureType PictureTypeOf(int type) {
  return type >= ptUnknown && type <= ptBI ? static_cast<TPictureType>(type) : ptUnknown;
}

bool GrowBuffer(TFrameInfo& info, int needed) {
  if (needed <= info.Size) return true;
  info.Buffer.reset(static_cast<uint8_t*>(av_malloc(static_cast<size_t>(needed))));
  info.Size = info.Buffer ? needed : 0;
  return info.Buffer != nullptr;
}

}  // namespace

void ClearFrameInfo(TFrameInfo& info) {
  info.PixFmt = AV_PIX_FMT_NONE;
  info.Width = -1;
  info.Height = -1;
  info.IsKeyFrame = false;
  info.PictureType = ptUnknown;
  info.PTS = AV_NOPTS_VALUE;
  info.OriginalDTS = AV_NOPTS_VALUE;
  info.OriginalPTS = AV_NOPTS_VALUE;
  info.StreamIndex = -1;
  info.Position = -1;
  info.Ready = false;
  info.Picture = {};
}

bool CopyFramePicture(TFrameInfo& info, const AVFrame* frame) {
  const auto format = static_cast<AVPixelFormat>(frame->format);
  const int needed = av_image_get_buffer_size(format, frame->width, frame->height, BufferAlignment);
  if (needed < 0 || !GrowBuffer(info, needed)) {
    ClearFrameInfo(info);
    return false;
  }
  av_image_fill_arrays(info.Picture.Data.data(), info.Picture.LineSize.data(), info.Buffer.get(),
                       format, frame->width, frame->height, BufferAlignment);
  av_image_copy(info.Picture.Data.data(), info.Picture.LineSize.data(),
                const_cast<const uint8_t**>(frame->data), frame->linesize, format, frame->width,
                frame->height);
  info.PixFmt = format;
  info.Width = frame->width;
  info.Height = frame->height;
  info.IsKeyFrame = frame->key_frame != 0;
  info.PictureType = PictureTypeOf(frame->pict_type);
  info.Ready = true;
  return true;
}

}  // namespace vexmora
