/*
 * Turns video packets into timed YUV 4:2:0 pictures for the display. VideoThread takes packets
 * from videoq; each decoded frame is given a time, waits for its overlay slot and is scaled into
 * it, by way of the hook's bitmap when a hook is active. A picture counts in pictq_size once it is
 * complete, and bmp_lock covers the writes to the overlay. Aborting videoq ends the waits along
 * this path and with them the thread.
 */
#include "player/video_decoder.h"

#include <chrono>
#include <thread>

#include "player/clocks.h"
#include "player/player_core.h"
#include "player/player_host.h"
#include "player/video_state.h"

namespace vexmora::player {

namespace {

// Waits for the slot to be free and, when the picture's size changed, for the
// event loop to make a new overlay; false when the video queue was aborted.
bool WaitForSlot(TVideoState& is, int width, int height) {
  std::unique_lock<std::mutex> guard(is.pictq_mutex);
  is.pictq_cond.wait(guard, [&] {
    return is.pictq_size < VideoPictureQueueSize || is.videoq.abort_request();
  });
  if (is.videoq.abort_request()) return false;
  TVideoPicture& vp = is.pictq[is.pictq_windex];
  if (vp.bmp && vp.width == width && vp.height == height) return true;
  // Cleared before the event is pushed, so the wait below cannot be satisfied by the previous
  // overlay's flag.
  vp.allocated = false;
  vp.wanted_width = width;
  vp.wanted_height = height;
  is.events->Push(TPlayerEvent{evAlloc, {}});
  is.pictq_cond.wait(guard, [&] { return vp.allocated || is.videoq.abort_request(); });
  // A null bmp after the wait means no overlay was made; the caller then drops this picture.
  return !is.videoq.abort_request() && vp.bmp != nullptr;
}

// The hook's round trip: picture to bitmap, `OnHook`, bitmap into the overlay.
bool HookIntoOverlay(TVideoState& is, TVideoPicture& vp, const TPicturePlanes& source,
                     AVPixelFormat format, double pts) {
  TRGBConvertContext& context = is.Owner.HookContext();
  if (!ConvertToBitmap(context, source, format, vp.height, vp.width)) {
    is.Owner.Log(llError, "Cannot initialize the toRGB conversion context");
    return false;
  }
  // The hook gets microseconds counted from StartTime: pts 12.5 with StartTime 2000000 gives
  // 10500000.
  const int64_t hookPts = static_cast<int64_t>(pts * 1000000.0) - is.StartTime;
  // Runs before bmp_lock is taken, so a slow hook does not keep readers of the overlay waiting. On
  // false the caller scales the decoded frame instead.
  if (!is.Owner.CallHook(*context.Bitmap, hookPts)) return false;
  SwsContext* scaler = ReuseScaler(context.fromRGB_convert_ctx, vp.width, vp.height, AV_PIX_FMT_BGR24, vp.width,
                                    vp.height, AV_PIX_FMT_YUV420P, SWS_BICUBIC);
  if (scaler == nullptr) {
    is.Owner.Log(llError, "Cannot initialize the fromRGB conversion context");
    return false;
  }
  const TBitmap& bitmap = *context.Bitmap;
  const uint8_t* rows[4] = {bitmap.Bits(), nullptr, nullptr, nullptr};
  const int strides[4] = {bitmap.Stride(), 0, 0, 0};
  std::lock_guard<TServedMutex> guard(vp.bmp_lock);
  sws_scale(scaler, rows, strides, 0, vp.height, vp.bmp->data,
            vp.bmp->linesize);
  return true;
}

bool ScaleIntoOverlay(TVideoState& is, TVideoPicture& vp, const TPicturePlanes& source,
                      AVPixelFormat format) {
  // sws_getCachedContext frees or reuses the context it is given, so img_convert_ctx must release
  // it first and take the result back. For an unsupported format scaler stays null, and the reset
  // frees the old context.
  SwsContext* scaler = nullptr;
  if (format >= 0 && sws_isSupportedInput(format) != 0)
    scaler = sws_getCachedContext(is.img_convert_ctx.release(), vp.width, vp.height, format,
                                  vp.width, vp.height, AV_PIX_FMT_YUV420P,
                                  is.options.sws_flags, nullptr, nullptr, nullptr);
  is.img_convert_ctx.reset(scaler);
  if (scaler == nullptr) {
    is.Owner.Log(llError, "Cannot initialize the conversion context.");
    return false;
  }
  std::lock_guard<TServedMutex> guard(vp.bmp_lock);
  sws_scale(scaler, source.Data.data(), source.LineSize.data(), 0, vp.height, vp.bmp->data,
            vp.bmp->linesize);
  return true;
}

bool QueuePicture(TVideoState& is, const AVFrame* frame, double pts) {
  // Rounds down to even sizes, as 4:2:0 chroma has half the rows and columns: 1919 becomes 1918,
  // and a size of 1 becomes 0 and is refused.
  const int width = frame->width & ~1;
  const int height = frame->height & ~1;
  if (width <= 0 || height <= 0 || !WaitForSlot(is, width, height)) return false;

  // The slot is filled without pictq_mutex; this works because pictq_size is raised only after the
  // picture is complete.
  TVideoPicture& vp = is.pictq[is.pictq_windex];
  const auto format = static_cast<AVPixelFormat>(frame->format);
  const TPicturePlanes source = SourcePlanes(frame, height, is.Owner.VerticalFlip());
  bool filled = is.Owner.HookActive() && HookIntoOverlay(is, vp, source, format, pts);
  if (!filled && !ScaleIntoOverlay(is, vp, source, format)) return false;
  {
    std::lock_guard<TServedMutex> guard(vp.bmp_lock);
    vp.pts = pts;
    // The exchange marks just the first picture queued after a flush; later ones get false.
    vp.after_seek = is.frame_flush_flag.exchange(false);
  }
  std::lock_guard<std::mutex> guard(is.pictq_mutex);
  is.pictq_windex = (is.pictq_windex + 1) % VideoPictureQueueSize;
  ++is.pictq_size;
  return true;
}

// Seconds one picture stays on screen.
double FrameDelayOf(const TVideoState& is, const AVFrame* frame) {
  const AVRational rate = is.video_frame_rate;
  // At 25 pictures a second the delay is 0.04, which is also the fallback for an unknown rate.
  // Each repeat_pict adds half a delay, so a value of 1 gives 0.06.
  double delay = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 0.04;
  return delay + frame->repeat_pict * (delay * 0.5);
}

// Timestamps one picture, moves the video clock on and queues the picture.
bool OutputPicture(TVideoState& is, const AVFrame* frame) {
  const int64_t stamp = PictureTimeStamp(frame->pts, frame->pkt_dts,
                                         is.options.decoder_reorder_pts);
  double pts = static_cast<double>(stamp) * av_q2d(is.video_st->time_base);
  // A time of 0 counts as unknown and is replaced by the predicted one. At 25 pictures a second, a
  // picture at 2.00 leaves video_clock at 2.04, and a following picture without a stamp gets 2.04.
  if (pts != 0)
    is.video_clock = pts;
  else
    pts = is.video_clock;
  is.video_clock += FrameDelayOf(is, frame);
  return QueuePicture(is, frame, pts);
}

// Decodes one packet (an empty one drains the decoder); returns the number of
// pictures queued, or -1 when the queue was aborted meanwhile.
int DecodePacket(TVideoState& is, const AVPacket* packet, AVFrame* frame) {
  const bool drain = packet->data == nullptr && packet->size == 0;
  // A null packet puts the decoder into draining mode; draining it again returns AVERROR_EOF,
  // which is therefore not logged.
  const int sent = avcodec_send_packet(is.video_dec.get(), drain ? nullptr : packet);
  if (sent < 0 && sent != AVERROR_EOF)
    is.Owner.Log(llDebug, "error while decoding a video packet");
  int pictures = 0;
  // Reads until the decoder has nothing more to give, since one packet may yield no picture or
  // several, and unread frames can make it refuse the next packet.
  while (avcodec_receive_frame(is.video_dec.get(), frame) >= 0) {
    const bool queued = OutputPicture(is, frame);
    av_frame_unref(frame);
    if (!queued) {
      if (is.videoq.abort_request()) return -1;
      continue;
    }
    ++pictures;
  }
  return pictures;
}

}  // namespace

int64_t PictureTimeStamp(int64_t reorderedPts, int64_t packetDts, bool decoderReorderPts) {
  // With a DTS of 1800 and a reordered stamp of 3600, the result is 1800, or 3600 when
  // decoderReorderPts is set or the DTS is missing. The final 0 makes OutputPicture use its
  // predicted clock.
  if ((decoderReorderPts || packetDts == AV_NOPTS_VALUE) && reorderedPts != AV_NOPTS_VALUE)
    return reorderedPts;
  if (packetDts != AV_NOPTS_VALUE) return packetDts;
  return 0;
}

TPicturePlanes SourcePlanes(const AVFrame* frame, int height, bool flip) {
  TPicturePlanes planes = PlanesOf(frame);
  if (!flip) return planes;
  const AVPixFmtDescriptor* descriptor =
      av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
  if (descriptor == nullptr) return planes;
  const int count = av_pix_fmt_count_planes(static_cast<AVPixelFormat>(frame->format));
  for (int plane = 0; plane < count && plane < 4; ++plane) {
    // Chroma planes of a YUV format may have fewer rows: 480 rows of 4:2:0 give 240. Planes 1 and
    // 2 of planar RGB are colour planes of full height.
    const bool chroma = (plane == 1 || plane == 2) && (descriptor->flags & AV_PIX_FMT_FLAG_RGB) == 0;
    const int rows = chroma ? AV_CEIL_RSHIFT(height, descriptor->log2_chroma_h) : height;
    const auto index = static_cast<size_t>(plane);
    // Moves to the start of the last row, 239 strides on for 240 rows; the negated stride then
    // walks back up. Too large a row count would point past the plane.
    planes.Data[index] += static_cast<ptrdiff_t>(rows - 1) * planes.LineSize[index];
    planes.LineSize[index] = -planes.LineSize[index];
  }
  return planes;
}

void VideoThread(TVideoState& is) {
  TFramePtr frame(av_frame_alloc());
  TPacketPtr packet;
  for (;;) {
    // While paused only the pictures asked for are decoded (a step, the
    // picture where a seek landed, the first one when opened paused); the
    // pictures before a pending seek are not wanted.
    while (is.paused && (!is.show_wanted || is.seek_req) && !is.videoq.abort_request())
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (is.videoq.Get(packet, true) < 0) break;
    if (IsFlushPacket(packet.get())) {
      // After a seek the decoder must forget its reference frames and held-back pictures; flushing
      // also lets it accept packets again after a drain.
      avcodec_flush_buffers(is.video_dec.get());
      // The seek mark is passed on here, at the flush packet, so pictures decoded from packets
      // queued earlier do not carry it.
      is.frame_flush_flag = is.frame_seek_flag.exchange(false);
      continue;
    }
    const int pictures = DecodePacket(is, packet.get(), frame.get());
    packet.reset();
    if (pictures < 0) break;
    if (pictures > 0) {
      is.Owner.PictEvent().Set();
      // While paused, reports the queued picture so that the request behind show_wanted can be
      // settled.
      if (is.paused) GrantPicture(is);
    }
  }
}

}  // namespace vexmora::player
