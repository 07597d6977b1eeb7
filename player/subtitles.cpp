/*
 * Decodes bitmap subtitles and draws them into the video picture. SubtitleThread takes packets
 * from the subtitle queue, converts the palettes to YUV and puts the result into a small ring. The
 * display side drops ended entries, asks whether the first one is due and blends it into a
 * picture. The ring's mutex guards its indices, size and entries, and the condition variable tells
 * the thread that a slot is free or that it must stop.
 */
#include "player/subtitles.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "player/player_host.h"
#include "player/video_state.h"

namespace vexmora::player {

namespace {

// 10-bit fixed point.
constexpr int ScaleBits = 10;
constexpr int OneHalf = 1 << (ScaleBits - 1);

// Rounds to the nearest step for positive values only: 0.5 becomes 512. Negative factors are
// therefore negated after the conversion.
constexpr int Fix(double x) { return static_cast<int>(x * (1 << ScaleBits) + 0.5); }

// Gives video range luma: black comes out as 16 and white as 235. OneHalf rounds the shift.
int LumaOf(int r, int g, int b) {
  return (Fix(0.29900 * 219.0 / 255.0) * r + Fix(0.58700 * 219.0 / 255.0) * g +
          Fix(0.11400 * 219.0 / 255.0) * b + (OneHalf + (16 << ScaleBits))) >>
         ScaleBits;
}

// The factors cancel out for greys, which give 128; pure blue gives 240.
int BlueDifferenceOf(int r, int g, int b) {
  return ((-Fix(0.16874 * 224.0 / 255.0) * r - Fix(0.33126 * 224.0 / 255.0) * g +
           Fix(0.50000 * 224.0 / 255.0) * b + OneHalf) >>
          ScaleBits) +
         128;
}

int RedDifferenceOf(int r, int g, int b) {
  return ((Fix(0.50000 * 224.0 / 255.0) * r - Fix(0.41869 * 224.0 / 255.0) * g -
           Fix(0.08131 * 224.0 / 255.0) * b + OneHalf) >>
          ScaleBits) +
         128;
}

// Alpha 0 keeps the old value and 255 replaces it. Blending 200 over 100 with alpha 128 gives
// 38427 / 255, which is 150.
uint8_t Blend(uint8_t under, int over, int alpha) {
  return static_cast<uint8_t>((under * (255 - alpha) + over * alpha + 127) / 255);
}

// Start and end times are milliseconds counted from the subtitle's own time, which is in seconds.
double DisplayTime(const TSubPicture& sp, uint32_t milliseconds) {
  return sp.pts + static_cast<double>(milliseconds) / 1000.0;
}

// The caller holds subpq_mutex and has made sure that the ring is not empty.
void FreeFirst(TVideoState& is) {
  is.subpq[is.subpq_rindex].sub.reset();
  is.subpq_rindex = (is.subpq_rindex + 1) % SubPictureQueueSize;
  --is.subpq_size;
}

bool IsBitmapSubtitle(const AVSubtitle& sub) {
  // A subtitle without rectangles is not queued, and a single rectangle of another type rules out
  // the whole subtitle.
  if (sub.num_rects == 0) return false;
  for (unsigned i = 0; i < sub.num_rects; ++i)
    if (sub.rects[i]->type != SUBTITLE_BITMAP) return false;
  return true;
}

// Done once, in place, after decoding, so that blending needs only a table lookup for each pixel.
void ConvertPalettes(AVSubtitle& sub) {
  for (unsigned i = 0; i < sub.num_rects; ++i) {
    AVSubtitleRect& rect = *sub.rects[i];
    auto* palette = reinterpret_cast<uint32_t*>(rect.data[1]);
    if (palette == nullptr) continue;
    for (int entry = 0; entry < rect.nb_colors; ++entry) palette[entry] = RGBAToYUVA(palette[entry]);
  }
}

}  // namespace

uint32_t RGBAToYUVA(uint32_t argb) {
  const int a = static_cast<int>((argb >> 24) & 0xff);
  const int r = static_cast<int>((argb >> 16) & 0xff);
  const int g = static_cast<int>((argb >> 8) & 0xff);
  const int b = static_cast<int>(argb & 0xff);
  const auto y = static_cast<uint32_t>(std::clamp(LumaOf(r, g, b), 0, 255));
  const auto u = static_cast<uint32_t>(std::clamp(BlueDifferenceOf(r, g, b), 0, 255));
  const auto v = static_cast<uint32_t>(std::clamp(RedDifferenceOf(r, g, b), 0, 255));
  return (static_cast<uint32_t>(a) << 24) | (y << 16) | (u << 8) | v;
}

// Expects planar YUV with chroma halved in both directions, and a palette already converted by
// ConvertPalettes.
void BlendSubtitleRect(AVFrame* picture, const AVSubtitleRect& rect) {
  const auto* palette = reinterpret_cast<const uint32_t*>(rect.data[1]);
  if (palette == nullptr || rect.data[0] == nullptr) return;
  // Clips the rectangle to the picture. One at x -3 with width 10 is drawn from column 0, starting
  // with its fourth index.
  const int left = std::max(rect.x, 0);
  const int top = std::max(rect.y, 0);
  const int right = std::min(rect.x + rect.w, picture->width);
  const int bottom = std::min(rect.y + rect.h, picture->height);
  for (int y = top; y < bottom; ++y) {
    const uint8_t* indices = rect.data[0] + static_cast<ptrdiff_t>(y - rect.y) * rect.linesize[0];
    uint8_t* luma = picture->data[0] + static_cast<ptrdiff_t>(y) * picture->linesize[0];
    uint8_t* cb = picture->data[1] + static_cast<ptrdiff_t>(y / 2) * picture->linesize[1];
    uint8_t* cr = picture->data[2] + static_cast<ptrdiff_t>(y / 2) * picture->linesize[2];
    for (int x = left; x < right; ++x) {
      const uint32_t yuva = palette[indices[x - rect.x]];
      const int alpha = static_cast<int>(yuva >> 24);
      if (alpha == 0) continue;
      luma[x] = Blend(luma[x], static_cast<int>((yuva >> 16) & 0xff), alpha);
      // One chroma sample covers 2 x 2 pixels: each pixel adds a quarter.
      cb[x / 2] = Blend(cb[x / 2], static_cast<int>((yuva >> 8) & 0xff), alpha / 4);
      cr[x / 2] = Blend(cr[x / 2], static_cast<int>(yuva & 0xff), alpha / 4);
    }
  }
}

void SubtitleThread(TVideoState& is) {
  TPacketPtr packet;
  for (;;) {
    // No packets are taken while paused; the abort check lets the stream be closed during a pause.
    while (is.paused && !is.subtitleq.abort_request())
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (is.subtitleq.Get(packet, true) < 0) break;
    if (IsFlushPacket(packet.get())) {
      avcodec_flush_buffers(is.subtitle_dec.get());
      continue;
    }
    {
      std::unique_lock<std::mutex> guard(is.subpq_mutex);
      // Waits for a free slot before decoding. The slot stays free after the lock is released,
      // because only this thread adds entries and others just remove them.
      is.subpq_cond.wait(guard, [&] {
        return is.subpq_size < SubPictureQueueSize || is.subtitleq.abort_request();
      });
      if (is.subtitleq.abort_request()) break;
    }
    TSubtitle sub;
    int gotSubtitle = 0;
    avcodec_decode_subtitle2(is.subtitle_dec.get(), sub.get(), &gotSubtitle, packet.get());
    if (gotSubtitle != 0 && IsBitmapSubtitle(*sub)) {
      // With a time base of 1/1000 a packet time of 12500 becomes 12.5 s; a packet without a time
      // counts as 0.
      const double pts = packet->pts != AV_NOPTS_VALUE
                             ? av_q2d(is.subtitle_st->time_base) * static_cast<double>(packet->pts)
                             : 0;
      ConvertPalettes(*sub);
      std::lock_guard<std::mutex> guard(is.subpq_mutex);
      TSubPicture& sp = is.subpq[is.subpq_windex];
      sp.pts = pts;
      sp.sub = std::move(sub);
      is.subpq_windex = (is.subpq_windex + 1) % SubPictureQueueSize;
      ++is.subpq_size;
    }
    packet.reset();
  }
}

void DropEndedSubtitles(TVideoState& is, double videoTime) {
  if (is.subtitle_st == nullptr && !is.subtitle_stream_changed) return;
  std::lock_guard<std::mutex> guard(is.subpq_mutex);
  // Reads and clears the mark in one step. After a change of stream all entries go; otherwise at
  // most one goes per call.
  if (is.subtitle_stream_changed.exchange(false)) {
    while (is.subpq_size > 0) FreeFirst(is);
  } else if (is.subpq_size > 0) {
    const TSubPicture& current = is.subpq[is.subpq_rindex];
    const TSubPicture* next =
        is.subpq_size > 1 ? &is.subpq[(is.subpq_rindex + 1) % SubPictureQueueSize] : nullptr;
    // An entry at 10 s with an end time of 3000 goes once the video passes 13 s, or earlier if the
    // next entry has begun.
    if (videoTime > DisplayTime(current, current.sub->end_display_time) ||
        (next != nullptr && videoTime > DisplayTime(*next, next->sub->start_display_time)))
      FreeFirst(is);
  }
  is.subpq_cond.notify_all();
}

bool SubtitleDue(TVideoState& is, double pictureTime) {
  std::lock_guard<std::mutex> guard(is.subpq_mutex);
  if (is.subpq_size == 0) return false;
  const TSubPicture& sp = is.subpq[is.subpq_rindex];
  // Tests only the start; removing ended entries is left to DropEndedSubtitles.
  return pictureTime >= DisplayTime(sp, sp.sub->start_display_time);
}

void BlendCurrentSubtitle(TVideoState& is, AVFrame* picture, double pictureTime) {
  // Held during the whole blending, so that the entry cannot be freed meanwhile. The start is
  // tested again because the first entry may have changed since SubtitleDue.
  std::lock_guard<std::mutex> guard(is.subpq_mutex);
  if (is.subpq_size == 0) return;
  const TSubPicture& sp = is.subpq[is.subpq_rindex];
  if (pictureTime < DisplayTime(sp, sp.sub->start_display_time)) return;
  for (unsigned i = 0; i < sp.sub->num_rects; ++i) BlendSubtitleRect(picture, *sp.sub->rects[i]);
}

}  // namespace vexmora::player
