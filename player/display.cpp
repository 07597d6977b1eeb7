#include "player/display.h"

#include <algorithm>
#include <cmath>

#include "player/clocks.h"
#include "player/player_host.h"
#include "player/subtitles.h"
#include "player/video_state.h"
#include "player/waveform.h"

namespace vexmora::player {

namespace {

constexpr int DefaultSurfaceWidth = 640;
constexpr int DefaultSurfaceHeight = 480;

// A new overlay shows black until the first picture arrives.
void FillBlack(AVFrame* picture) {
  const ptrdiff_t lineSizes[4] = {picture->linesize[0], picture->linesize[1],
                                  picture->linesize[2], picture->linesize[3]};
  av_image_fill_black(picture->data, lineSizes, AV_PIX_FMT_YUV420P, AVCOL_RANGE_MPEG,
                      picture->width, picture->height);
}

bool Known(AVRational ratio) { return ratio.num > 0 && ratio.den > 0; }

void ImageDisplay(TVideoState& is) {
  TVideoPicture& vp = is.pictq[is.pictq_rindex];
  TDisplaySink* sink = is.Owner.Display();
  std::lock_guard<TServedMutex> guard(vp.bmp_lock);
  if (!vp.bmp) return;
  const double aspect = DisplayAspectRatio(
      is.Owner.AspectRatio(), is.video_st->sample_aspect_ratio,
      is.video_dec ? is.video_dec->sample_aspect_ratio : AVRational{0, 1}, vp.width, vp.height,
      is.width, is.height);
  if (is.subtitle_st != nullptr) BlendCurrentSubtitle(is, vp.bmp.get(), vp.pts);
  is.no_background = false;
  if (sink == nullptr) return;
  if (!ConvertToBitmap(is.display_context, PlanesOf(vp.bmp.get()), AV_PIX_FMT_YUV420P, vp.height,
                       vp.width))
    return;
  const TDisplayRect target = FitPicture(is.width, is.height, aspect, is.xleft, is.ytop);
  const int64_t pts = static_cast<int64_t>(vp.pts * 1000000.0) - is.StartTime;
  sink->ShowPicture(*is.display_context.Bitmap, target, pts);
}

// Frames between the newest decoded sample and the one being heard.
int HeardDelayFrames(const TVideoState& is) {
  const int frameBytes = 2 * is.audio_channels;
  int delay;
  {
    std::lock_guard<std::mutex> guard(is.clock_lock);
    delay = static_cast<int>(is.audio_buf_size - is.audio_buf_index) / frameBytes;
  }
  const int64_t sinceCallback = NowMicroseconds() - is.Owner.AudioCallbackTime();
  const int playedFromDevice = static_cast<int>(sinceCallback * is.audio_freq / 1000000);
  return delay + std::max(is.audio_hw_buf_size / frameBytes - playedFromDevice, 0);
}

void AudioDisplay(TVideoState& is) {
  if (is.audio_channels <= 0 || is.width <= 0 || is.height <= 0) return;
  if (is.waveform.Width() != is.width || is.waveform.Height() != is.height)
    is.waveform.SetSize(is.width, is.height);
  const int delay = is.paused ? 0 : HeardDelayFrames(is);
  {
    std::lock_guard<std::mutex> guard(is.sample_lock);
    if (!is.paused)
      is.last_i_start = WaveformStart(is.sample_array, is.sample_array_index, is.audio_channels,
                                      is.width, delay);
    DrawWaveform(is.waveform, is.sample_array, is.last_i_start, is.audio_channels);
  }
  if (TDisplaySink* sink = is.Owner.Display()) sink->ShowWaveform(is.waveform);
}

}  // namespace

double DisplayAspectRatio(float playerAspect, AVRational streamSar, AVRational codecSar,
                          int pictureWidth, int pictureHeight, int surfaceWidth, int surfaceHeight) {
  if (playerAspect > 0) return playerAspect;
  if (playerAspect < 0 && surfaceWidth > 0 && surfaceHeight > 0)
    return static_cast<double>(surfaceWidth) / surfaceHeight;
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

void SurfaceSize(const TPlayerOptions& options, int videoWidth, int videoHeight, int& width,
                 int& height) {
  if (options.is_full_screen && options.fs_screen_width > 0) {
    width = options.fs_screen_width;
    height = options.fs_screen_height;
  } else if (options.screen_width > 0) {
    width = options.screen_width;
    height = options.screen_height;
  } else if (videoWidth > 0 && videoHeight > 0) {
    width = videoWidth & ~1;
    height = videoHeight & ~1;
  } else {
    width = DefaultSurfaceWidth;
    height = DefaultSurfaceHeight;
  }
}

bool VideoOpen(TVideoState& is) {
  int width = 0;
  int height = 0;
  SurfaceSize(is.Owner.Options(), is.video_dec ? is.video_dec->width : 0,
              is.video_dec ? is.video_dec->height : 0, width, height);
  if (TDisplaySink* sink = is.Owner.Display(); sink != nullptr && !sink->OpenSurface(width, height)) {
    is.Owner.Log(llError, "SDL: could not set video mode.");
    return false;
  }
  is.width = width;
  is.height = height;
  is.surface_open = true;
  return true;
}

void AllocPicture(TVideoState& is) {
  TVideoPicture& vp = is.pictq[is.pictq_windex];
  if (!is.surface_open) VideoOpen(is);
  int width;
  int height;
  {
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
  vp.allocated = true;
  is.pictq_cond.notify_all();
}

void VideoDisplay(TVideoState& is) {
  if (!is.surface_open && !VideoOpen(is)) return;
  if (is.audio_st != nullptr && is.show_audio)
    AudioDisplay(is);
  else if (is.video_st != nullptr)
    ImageDisplay(is);
}

}  // namespace vexmora::player
