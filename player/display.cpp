/*
 * Works out what is to be shown and then draws it, in two stages. The preparing functions fill a
 * TDrawWork with the surface size, the bitmap and the aspect inputs; `Draw` carries it out on the
 * sink and records the surface's size and state, which the next preparation reads. A new picture
 * goes from its queue slot through subtitle blending and conversion into the shown picture record,
 * where `PrepareRedisplay` picks it up just as it does for a repeat. The work holds bare pointers
 * to bitmaps, so it must be drawn before a later preparation changes them.
 */
#include "player/display.h"

#include <algorithm>
#include <cmath>

#include "player/clocks.h"
#include "player/player_host.h"
#include "player/subtitles.h"
#include "player/waveform.h"

namespace vexmora::player {

namespace {

constexpr int DefaultSurfaceWidth = 640;
constexpr int DefaultSurfaceHeight = 480;

// A new overlay shows black until the first picture arrives.
void FillBlack(AVFrame* picture) {
  // The fill takes `ptrdiff_t` strides while a frame stores ints. Zeroed planes would not do
  // instead: in YUV they come out green.
  const ptrdiff_t lineSizes[4] = {picture->linesize[0], picture->linesize[1],
                                  picture->linesize[2], picture->linesize[3]};
  av_image_fill_black(picture->data, lineSizes, AV_PIX_FMT_YUV420P, AVCOL_RANGE_MPEG,
                      picture->width, picture->height);
}

// FFmpeg writes an unknown ratio as 0/1; testing both parts also keeps `av_q2d` from dividing by
// zero.
bool Known(AVRational ratio) { return ratio.num > 0 && ratio.den > 0; }

// Zero while there is no video decoder, which makes `SurfaceSize` fall back to the default size.
int VideoWidth(const TVideoState& is) { return is.video_dec ? is.video_dec->width : 0; }
int VideoHeight(const TVideoState& is) { return is.video_dec ? is.video_dec->height : 0; }

// The surface size the next drawing happens on.
void TargetSurface(const TVideoState& is, const TDrawWork& work, int& width, int& height) {
  // A surface still to be opened has its size in the work alone; `is.width` and `is.height` follow
  // when `Draw` has opened it.
  width = work.OpenSurface ? work.SurfaceWidth : is.width;
  height = work.OpenSurface ? work.SurfaceHeight : is.height;
}

// The overlay with the current subtitle blended into a copy of it, so that
// showing the same picture again does not blend it twice.
const AVFrame* WithSubtitle(TVideoState& is, const AVFrame* overlay, double pts) {
  if (is.subtitle_st == nullptr || !SubtitleDue(is, pts)) return overlay;
  if (!is.blend_frame) is.blend_frame.reset(av_frame_alloc());
  AVFrame* copy = is.blend_frame.get();
  if (copy == nullptr) return overlay;
  // The copy's buffer is reused until the picture size changes. Unreferencing resets the format
  // and size, so they are set again before the buffer is allocated. Each failure here falls back
  // to the picture without its subtitle.
  if (copy->width != overlay->width || copy->height != overlay->height) {
    av_frame_unref(copy);
    copy->format = overlay->format;
    copy->width = overlay->width;
    copy->height = overlay->height;
    if (av_frame_get_buffer(copy, 0) < 0) return overlay;
  }
  if (av_frame_copy(copy, overlay) < 0) return overlay;
  BlendCurrentSubtitle(is, copy, pts);
  return copy;
}

// Frames between the newest decoded sample and the one being heard: those
// not yet played from the current buffer plus those played since the last
// callback.
int HeardDelayFrames(const TVideoState& is) {
  // A frame is one 16-bit sample per channel. In stereo, 4096 unplayed bytes are 1024 frames; a
  // callback 10 ms ago at 44100 Hz adds 441, giving 1465. The channel count must not be zero,
  // which `PrepareWaveform` checks first.
  const int frameBytes = 2 * is.audio_channels;
  int delay;
  {
    std::lock_guard<std::mutex> guard(is.clock_lock);
    delay = static_cast<int>(is.audio_buf_size - is.audio_buf_index) / frameBytes;
  }
  const int64_t callbackTime = is.Owner.AudioCallbackTime();
  if (callbackTime > 0)
    delay += static_cast<int>((NowMicroseconds() - callbackTime) * is.audio_freq / 1000000);
  return delay;
}

}  // namespace

double DisplayAspectRatio(float playerAspect, AVRational streamSar, AVRational codecSar,
                          int pictureWidth, int pictureHeight, int surfaceWidth, int surfaceHeight) {
  if (playerAspect > 0) return playerAspect;
  if (playerAspect < 0 && surfaceWidth > 0 && surfaceHeight > 0)
    return static_cast<double>(surfaceWidth) / surfaceHeight;
  // Without a known sample aspect pixels count as square. With 16:15, a 720x576 picture gives
  // 1.0667 * 1.25, about 1.333.
  double sar = 1.0;
  if (Known(streamSar))
    sar = av_q2d(streamSar);
  else if (Known(codecSar))
    sar = av_q2d(codecSar);
  if (pictureHeight <= 0) return sar;
  return sar * pictureWidth / pictureHeight;
}

TDisplayRect FitPicture(int surfaceWidth, int surfaceHeight, double aspect, int xleft, int ytop) {
  TDisplayRect rect;
  if (aspect <= 0) aspect = 1.0;
  // Tries the full height first and goes by the width if that is too wide. For 640x480 and 16:9
  // the width would be 852, so it becomes 640 with height 360, placed 60 pixels down.
  rect.Height = surfaceHeight;
  rect.Width = static_cast<int>(std::lrint(rect.Height * aspect)) & ~1;
  if (rect.Width > surfaceWidth) {
    rect.Width = surfaceWidth;
    rect.Height = static_cast<int>(std::lrint(rect.Width / aspect)) & ~1;
  }
  rect.Left = (surfaceWidth - rect.Width) / 2 + xleft;
  rect.Top = (surfaceHeight - rect.Height) / 2 + ytop;
  return rect;
}

void SurfaceSize(const TSurfaceSettings& settings, int videoWidth, int videoHeight, int& width,
                 int& height) {
  // Full screen counts only with a known screen width; otherwise the caller's size, the video's
  // and the default are tried in turn. Just the video's size is rounded down to even, 853 becoming
  // 852.
  if (settings.FullScreen && settings.FullScreenWidth > 0) {
    width = settings.FullScreenWidth;
    height = settings.FullScreenHeight;
  } else if (settings.ScreenWidth > 0) {
    width = settings.ScreenWidth;
    height = settings.ScreenHeight;
  } else if (videoWidth > 0 && videoHeight > 0) {
    width = videoWidth & ~1;
    height = videoHeight & ~1;
  } else {
    width = DefaultSurfaceWidth;
    height = DefaultSurfaceHeight;
  }
}

void PrepareSurface(TVideoState& is, TDrawWork& work) {
  // Only fills in the request. The flags change in `Draw`, so calling this repeatedly while
  // preparing one work gives the same result.
  if (is.surface_open && !is.surface_stale) return;
  work.OpenSurface = true;
  SurfaceSize(is.surface, VideoWidth(is), VideoHeight(is), work.SurfaceWidth, work.SurfaceHeight);
}

void AllocPicture(TVideoState& is, TDrawWork& work) {
  TVideoPicture& vp = is.pictq[is.pictq_windex];
  PrepareSurface(is, work);
  int width;
  int height;
  {
    // The wanted size is copied out so that `pictq_mutex` and `bmp_lock` are never held together
    // here.
    std::lock_guard<std::mutex> guard(is.pictq_mutex);
    width = vp.wanted_width;
    height = vp.wanted_height;
  }
  {
    std::lock_guard<TServedMutex> guard(vp.bmp_lock);
    vp.bmp.reset(av_frame_alloc());
    if (vp.bmp) {
      vp.bmp->format = AV_PIX_FMT_YUV420P;
      vp.bmp->width = width;
      vp.bmp->height = height;
      if (av_frame_get_buffer(vp.bmp.get(), 0) < 0)
        vp.bmp.reset();
      else
        FillBlack(vp.bmp.get());
    }
    vp.width = width;
    vp.height = height;
  }
  std::lock_guard<std::mutex> guard(is.pictq_mutex);
  // Set even when no overlay could be made, so that a thread waiting for the slot is not left
  // hanging; `PreparePicture` then returns false on the empty slot.
  vp.allocated = true;
  is.pictq_cond.notify_all();
}

bool PreparePicture(TVideoState& is, TShownPicture& shown, TDrawWork& work) {
  TVideoPicture& vp = is.pictq[is.pictq_rindex];
  PrepareSurface(is, work);
  double pts;
  {
    std::lock_guard<TServedMutex> guard(vp.bmp_lock);
    if (!vp.bmp) return false;
    pts = vp.pts;
    const AVFrame* picture = WithSubtitle(is, vp.bmp.get(), pts);
    if (!ConvertToBitmap(is.display_context, PlanesOf(picture), AV_PIX_FMT_YUV420P, vp.height,
                         vp.width))
      return false;
  }
  is.no_background = false;
  // Seconds of container time become microseconds from the file's start: 12.5 s with a `StartTime`
  // of 2000000 gives 10500000. A failed conversion returns before this, leaving the earlier record
  // in place.
  shown.Publish(is.display_context.Bitmap, static_cast<int64_t>(pts * 1000000.0) - is.StartTime);
  PrepareRedisplay(is, shown, work);
  return true;
}

void PrepareRedisplay(TVideoState& is, const TShownPicture& shown, TDrawWork& work) {
  PrepareSurface(is, work);
  // The waveform takes precedence over a picture. With neither available, the work may still ask
  // for a surface but shows nothing.
  if (is.audio_st != nullptr && is.show_audio) {
    PrepareWaveform(is, work);
    return;
  }
  if (is.video_st == nullptr || shown.Current() == nullptr) return;
  work.Show = TDrawWork::shPicture;
  work.Bitmap = shown.Current();
  work.PTS = shown.PTS();
  work.PlayerAspect = is.Owner.AspectRatio();
  work.StreamSar = is.video_st->sample_aspect_ratio;
  work.CodecSar = is.video_dec ? is.video_dec->sample_aspect_ratio : AVRational{0, 1};
}

void PrepareWaveform(TVideoState& is, TDrawWork& work) {
  PrepareSurface(is, work);
  int width;
  int height;
  TargetSurface(is, work, width, height);
  if (is.audio_channels <= 0 || width <= 0 || height <= 0) return;
  if (is.waveform.Width() != width || is.waveform.Height() != height)
    is.waveform.SetSize(width, height);
  // While paused the last start position is kept, so a redraw begins at the same sample instead of
  // drifting with the clock.
  const int delay = is.paused ? 0 : HeardDelayFrames(is);
  {
    std::lock_guard<std::mutex> guard(is.sample_lock);
    if (!is.paused)
      is.last_i_start = WaveformStart(is.sample_array, is.sample_array_index, is.audio_channels,
                                      width, delay);
    DrawWaveform(is.waveform, is.sample_array, is.last_i_start, is.audio_channels);
  }
  work.Show = TDrawWork::shWaveform;
  work.Bitmap = &is.waveform;
}

void Draw(TVideoState& is, TDisplaySink* sink, const TDrawWork& work) {
  if (work.OpenSurface) {
    // Without a sink the size is still recorded and the surface counts as open. After a refusal
    // `surface_open` stays false, so the next preparation asks again.
    if (sink != nullptr && !sink->OpenSurface(work.SurfaceWidth, work.SurfaceHeight)) {
      is.Owner.Log(llError, "SDL: could not set video mode.");
      is.surface_open = false;
      return;
    }
    is.width = work.SurfaceWidth;
    is.height = work.SurfaceHeight;
    is.surface_open = true;
    is.surface_stale = false;
  }
  if (sink == nullptr || work.Bitmap == nullptr) return;
  switch (work.Show) {
    case TDrawWork::shPicture: {
      // Computed only now because a negative player aspect and the fitting both need the surface
      // size just recorded above.
      const double aspect =
          DisplayAspectRatio(work.PlayerAspect, work.StreamSar, work.CodecSar,
                             work.Bitmap->Width(), work.Bitmap->Height(), is.width, is.height);
      sink->ShowPicture(*work.Bitmap, FitPicture(is.width, is.height, aspect, is.xleft, is.ytop),
                        work.PTS);
      break;
    }
    case TDrawWork::shWaveform:
      sink->ShowWaveform(*work.Bitmap);
      break;
    case TDrawWork::shNothing:
      break;
  }
}

}  // namespace vexmora::player
