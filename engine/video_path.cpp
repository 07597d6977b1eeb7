// The video output: frame-rate control, crop, scale and pad, encoding and
// the per-frame statistics file.
#include <cmath>
#include <cstring>

#include "engine/ffmpeg_exception.h"
#include "engine/picture_fit.h"
#include "engine/transcode_run.h"
#include "medialib/logger.h"

namespace vexmora {

namespace {

// Plane pointers of `frame` moved to row `top`, column `left`.
void OffsetPlanes(const AVFrame* frame, int top, int left, uint8_t* planes[4], int lineSizes[4]) {
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
  for (int p = 0; p < 4; ++p) {
    planes[p] = frame->data[p];
    lineSizes[p] = frame->linesize[p];
    if (planes[p] == nullptr || descriptor == nullptr) continue;
    const bool chroma = p == 1 || p == 2;
    const int rowShift = chroma ? descriptor->log2_chroma_h : 0;
    const int columnShift = chroma ? descriptor->log2_chroma_w : 0;
    int step = 1;
    for (int c = 0; c < descriptor->nb_components; ++c)
      if (descriptor->comp[c].plane == p) {
        step = descriptor->comp[c].step;
        break;
      }
    planes[p] += static_cast<ptrdiff_t>(top >> rowShift) * frame->linesize[p] + (left >> columnShift) * step;
  }
}

// Fills the whole picture with the pad colour (planar YUV), or black.
void FillPadColour(AVFrame* frame, const std::array<int, 3>& colour) {
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
  const bool planarYuv = descriptor != nullptr && (descriptor->flags & AV_PIX_FMT_FLAG_PLANAR) != 0 &&
                         (descriptor->flags & AV_PIX_FMT_FLAG_RGB) == 0 && descriptor->nb_components >= 3 &&
                         descriptor->comp[0].depth == 8;
  for (int p = 0; p < 4 && frame->data[p] != nullptr; ++p) {
    const bool chroma = p == 1 || p == 2;
    const int rows = chroma ? AV_CEIL_RSHIFT(frame->height, descriptor->log2_chroma_h) : frame->height;
    const uint8_t value = planarYuv && p < 3 ? static_cast<uint8_t>(colour[static_cast<size_t>(p)] & 0xFF) : 0;
    for (int row = 0; row < rows; ++row)
      std::memset(frame->data[p] + static_cast<ptrdiff_t>(row) * frame->linesize[p], value,
                  static_cast<size_t>(frame->linesize[p]));
  }
}

int EvenDown(int value) { return value & ~1; }

// Frames that still start before the duration limit (seconds). The loop
// stops reading there, but pictures a decoder held back (B-frames) come
// out only when it is drained.
int64_t FramesBeforeLimit(const TAVOutputStream& ost, double limit) {
  const double left = limit / av_q2d(ost.enc->time_base) - static_cast<double>(ost.sync_opts);
  if (left > 1e15) return INT64_MAX;
  return std::max<int64_t>(0, static_cast<int64_t>(std::ceil(left - 1e-6)));
}

}  // namespace

void TRun::DoVideoOut(TAVOutputStream& ost, TAVInputStream& ist, AVFrame* picture) {
  AVCodecContext* enc = ost.enc;
  const double syncTime = static_cast<double>(ost.sync_ist->pts - T.Fstart_time) / 1000000.0;
  const double tb = av_q2d(enc->time_base);
  int64_t frames = 1;
  const double firstSlot = syncTime / tb;
  if (ost.frame_number == 0 && firstSlot > -0.6) {
    // The first picture starts the output's clock at its own time, so that
    // sound and pictures keep their distance; a container without start
    // times shows it from the start of the file instead.
    if (StartsTogether(ost) && HasSound(ost.file_index)) {
      frames = std::llrint(firstSlot) + 1;
    } else {
      ost.sync_opts = std::llrint(firstSlot);
    }
  } else if (T.Fvideo_sync_method != 0) {
    const double vdelta = syncTime / tb - static_cast<double>(ost.sync_opts);
    const AVOutputFormat* format = T.Foutput_files[static_cast<size_t>(ost.file_index)]->ctx->oformat;
    const bool variableRate = (format->flags & AVFMT_VARIABLE_FPS) != 0;
    if (vdelta < -1.1) {
      frames = 0;
    } else if (T.Fvideo_sync_method == 2 || (T.Fvideo_sync_method < 0 && variableRate)) {
      if (vdelta <= -0.6)
        frames = 0;
      else if (vdelta > 0.6)
        ost.sync_opts = std::llrint(syncTime / tb);
    } else if (vdelta > 1.1) {
      frames = std::llrint(vdelta);
    }
    if (frames == 0) {
      ++T.Fnb_frames_drop;
      T.FShowDupOrDrop = true;
      if (T.Fverbose > 2) TFFLogger::Instance().Log(&T, llVerbose, "*** drop!");
    } else if (frames > 1) {
      T.Fnb_frames_dup += static_cast<int>(frames - 1);
      T.FShowDupOrDrop = true;
      if (T.Fverbose > 2)
        TFFLogger::Instance().Log(&T, llVerbose, "*** %d dup!", static_cast<int>(frames - 1));
    }
  } else {
    ost.sync_opts = std::llrint(syncTime / tb);
  }
  frames = std::min<int64_t>(frames, T.Fmax_frames[AVMEDIA_TYPE_VIDEO] - ost.frame_number);
  frames = std::min(frames, FramesBeforeLimit(ost, T.Frecording_time_f));
  if (frames <= 0) return;

  AVFrame* final = FinalPicture(ost, ist, picture);
  if (final == nullptr) return;
  for (int64_t i = 0; i < frames && !T.FBroken; ++i) {
    EncodeVideoFrame(ost, &ist, final);
    ++ost.sync_opts;
    ++ost.frame_number;
  }
}

std::string TRun::SizeChangeText(const TAVInputStream& ist, const AVFrame& picture) {
  const std::string message = "Input Stream #" + std::to_string(ist.file_index) + "." + std::to_string(ist.index) +
                              " frame size changed to " + std::to_string(picture.width) + "x" +
                              std::to_string(picture.height) + ", " +
                              av_get_pix_fmt_name(static_cast<AVPixelFormat>(picture.format));
  TFFLogger::Instance().Log(&T, llQuiet, message);
  return message;
}

// The crop bands keep their share of the picture when its size changes.
void TRun::RescaleCropBands(TAVOutputStream& ost, int width, int height) {
  if (ost.original_height <= 0 || ost.original_width <= 0) return;
  ost.topBand = EvenDown(ost.original_topBand * height / ost.original_height);
  ost.bottomBand = EvenDown(ost.original_bottomBand * height / ost.original_height);
  ost.leftBand = EvenDown(ost.original_leftBand * width / ost.original_width);
  ost.rightBand = EvenDown(ost.original_rightBand * width / ost.original_width);
}

// The pads around the picture: those asked for and, in a join, those that
// fit each input into the output's frame with its own shape, centred.
void TRun::SetPads(TAVOutputStream& ost, int width, int height, AVRational pixelShape) {
  ost.padtop = T.Fframe_padtop;
  ost.padbottom = T.Fframe_padbottom;
  ost.padleft = T.Fframe_padleft;
  ost.padright = T.Fframe_padright;
  if (T.FJoinMode) {
    const int areaWidth = ost.enc->width - ost.padleft - ost.padright;
    const int areaHeight = ost.enc->height - ost.padtop - ost.padbottom;
    const TPictureFit fit =
        FitPicture(width, height, pixelShape, areaWidth, areaHeight, ost.enc->sample_aspect_ratio);
    ost.padleft += fit.Left;
    ost.padright += areaWidth - fit.Width - fit.Left;
    ost.padtop += fit.Top;
    ost.padbottom += areaHeight - fit.Height - fit.Top;
  }
  ost.video_pad = (ost.padtop + ost.padbottom + ost.padleft + ost.padright) != 0;
}

void TRun::AllocateTempPicture(TAVOutputStream& ost, const char* failure) {
  ost.pict_tmp.reset(av_frame_alloc());
  if (!ost.pict_tmp) throw FFmpegException(failure);
  ost.pict_tmp->format = ost.enc->pix_fmt;
  ost.pict_tmp->width = ost.enc->width;
  ost.pict_tmp->height = ost.enc->height;
  if (av_frame_get_buffer(ost.pict_tmp.get(), 0) < 0) throw FFmpegException(failure);
}

// The picture as the encoder wants it: cropped, scaled and padded. With a
// filter graph the graph crops and scales; the padding follows it here.
AVFrame* TRun::FinalPicture(TAVOutputStream& ost, TAVInputStream& ist, AVFrame* picture) {
  if (T.FEnableFilter) return ost.video_pad ? ScaleAndPad(ost, picture, true) : picture;
  AVCodecContext* enc = ost.enc;

  const int height = picture->height - ost.topBand - ost.bottomBand;
  const int width = picture->width - ost.leftBand - ost.rightBand;
  if (height != ost.resample_height || width != ost.resample_width || picture->format != ost.resample_pix_fmt) {
    SizeChangeText(ist, *picture);
    // The output keeps its size: pictures of another size are scaled to it.
    if (!ost.video_resample) {
      ost.video_resample = 1;
      if (!ost.pict_tmp) AllocateTempPicture(ost, "Cannot allocate temp picture, check pix fmt");
    }
    RescaleCropBands(ost, picture->width, picture->height);
    ost.resample_height = picture->height - ost.topBand - ost.bottomBand;
    ost.resample_width = picture->width - ost.leftBand - ost.rightBand;
    ost.resample_pix_fmt = picture->format;
    SetPads(ost, ost.resample_width, ost.resample_height, picture->sample_aspect_ratio);
    int64_t flags = T.Fsws_flags;
    av_opt_get_int(T.Options()->sws_opts(), "sws_flags", 0, &flags);
    ost.img_resample_ctx.reset(sws_getContext(
        ost.resample_width, ost.resample_height, static_cast<AVPixelFormat>(picture->format),
        enc->width - ost.padleft - ost.padright, enc->height - ost.padtop - ost.padbottom,
        enc->pix_fmt, static_cast<int>(flags), nullptr, nullptr, nullptr));
    if (!ost.img_resample_ctx) throw FFmpegException("Cannot get resampling context");
  }

  if (!ost.video_resample && !ost.video_pad) {
    if (!ost.video_crop) return picture;
    // A cropped view without copying the pixels.
    av_frame_unref(FFiltered.get());
    av_frame_ref(FFiltered.get(), picture);
    FFiltered->crop_top = static_cast<size_t>(ost.topBand);
    FFiltered->crop_bottom = static_cast<size_t>(ost.bottomBand);
    FFiltered->crop_left = static_cast<size_t>(ost.leftBand);
    FFiltered->crop_right = static_cast<size_t>(ost.rightBand);
    if (av_frame_apply_cropping(FFiltered.get(), AV_FRAME_CROP_UNALIGNED) < 0) {
      if (T.Fexit_on_error) throw FFmpegException("error cropping picture");
      TFFLogger::Instance().Log(&T, llError, "error cropping picture");
      return nullptr;
    }
    return FFiltered.get();
  }
  return ScaleAndPad(ost, picture, false);
}

// Draws the picture into the temporary picture, inside the pad bands: a
// decoded one without its crop bands and scaled when needed, one from the
// filter graph as it is.
AVFrame* TRun::ScaleAndPad(TAVOutputStream& ost, AVFrame* picture, bool fromGraph) {
  const int top = fromGraph ? 0 : ost.topBand;
  const int left = fromGraph ? 0 : ost.leftBand;
  const int width = picture->width - (fromGraph ? 0 : ost.leftBand + ost.rightBand);
  const int height = picture->height - (fromGraph ? 0 : ost.topBand + ost.bottomBand);
  uint8_t* source[4];
  int sourceLines[4];
  OffsetPlanes(picture, top, left, source, sourceLines);
  // A picture the encoder still holds is left to it: the next one is drawn
  // into a new buffer rather than into a copy of the one held. Pictures handed
  // to an encoder's worker are never drawn over: only a reference count inside
  // the media library would tell when the worker is done with them.
  if (!FEncoderWorkers.empty() || av_frame_is_writable(ost.pict_tmp.get()) == 0)
    AllocateTempPicture(ost, "Cannot allocate temp picture, check pix fmt");
  AVFrame* target = ost.pict_tmp.get();
  if (ost.video_pad) FillPadColour(target, T.Fpadcolor);
  uint8_t* destination[4];
  int destinationLines[4];
  OffsetPlanes(target, ost.padtop, ost.padleft, destination, destinationLines);
  if (!fromGraph && ost.video_resample) {
    sws_scale(ost.img_resample_ctx.get(), source, sourceLines, 0, ost.resample_height, destination,
              destinationLines);
  } else {
    av_image_copy(destination, destinationLines, const_cast<const uint8_t**>(source), sourceLines,
                  static_cast<AVPixelFormat>(picture->format), width, height);
  }
  target->interlaced_frame = picture->interlaced_frame;
  target->top_field_first = picture->top_field_first;
  return target;
}

void TRun::EncodeVideoFrame(TAVOutputStream& ost, const TAVInputStream* ist, const AVFrame* picture) {
  TFramePtr frame(av_frame_clone(picture));
  if (!frame) throw FFmpegException("Video encoding failed");
  frame->pts = ost.sync_opts;
  frame->pict_type = AV_PICTURE_TYPE_NONE;
  frame->quality = T.Fsame_quality && ist != nullptr ? static_cast<int>(ist->quality) : ost.enc->global_quality;
  if (T.Ftop_field_first >= 0) frame->top_field_first = T.Ftop_field_first;
  frame->sample_aspect_ratio = ost.enc->sample_aspect_ratio;
  // The hooks look at the picture as it went to the encoder.
  TFramePtr hooked(T.PostHooks().Empty() ? nullptr : av_frame_clone(frame.get()));
  Encode(ost, std::move(frame));
  if (hooked) T.RunPostHooks(ost, hooked.get());
}

// A part of a join without pictures shows black (the pad colour) up to
// `until` seconds of the output.
void TRun::FillPictures(TAVOutputStream& ost, double until) {
  const int64_t end = std::llrint(until / av_q2d(ost.enc->time_base));
  if (ost.sync_opts >= end) return;
  if (!ost.pict_tmp) {
    AllocateTempPicture(ost, "Cannot allocate temp picture, check pix fmt");
    FillPadColour(ost.pict_tmp.get(), T.Fpadcolor);
  }
  while (ost.sync_opts < end && ost.frame_number < T.Fmax_frames[AVMEDIA_TYPE_VIDEO] && !T.FBroken) {
    EncodeVideoFrame(ost, nullptr, ost.pict_tmp.get());
    ++ost.sync_opts;
    ++ost.frame_number;
  }
}

void TRun::WriteVideoStats(TAVOutputStream& ost, int frameSize) {
  if (!T.Fvstats_file) {
    T.Fvstats_file.reset(std::fopen(T.Fvstats_filename.c_str(), "w"));
    if (!T.Fvstats_file) throw FFmpegException("fopen fail: " + T.Fvstats_filename);
  }
  FILE* file = T.Fvstats_file.get();
  const AVCodecContext* enc = ost.enc;
  const double tb = av_q2d(enc->time_base);
  const double time = std::max(static_cast<double>(ost.sync_opts) * tb, 0.01);
  std::fprintf(file, "frame= %5d q= %2.1f ", ost.frame_number, static_cast<double>(Quantiser(ost)));
  std::fprintf(file, "f_size= %6d ", frameSize);
  std::fprintf(file, "s_size= %8.0fkB time= %0.3f br= %7.1fkbits/s avg_br= %7.1fkbits/s ",
               static_cast<double>(T.Fvideo_size) / 1024, time, frameSize * 8 / tb / 1000,
               static_cast<double>(T.Fvideo_size) * 8 / time / 1000);
  std::fprintf(file, "type= %c\n",
               ost.pict_type != AV_PICTURE_TYPE_NONE ? av_get_picture_type_char(ost.pict_type) : 'I');
}

float TRun::Quantiser(const TAVOutputStream& ost) {
  if (!ost.encoding_needed) return -1.0f;
  const int quality = ost.quality >= 0 ? ost.quality : ost.enc->global_quality;
  return static_cast<float>(quality) / FF_QP2LAMBDA;
}

}  // namespace vexmora
