#include <algorithm>

#include "player/clocks.h"
#include "player/custom_player.h"
#include "player/player_core.h"
#include "player/player_session.h"
#include "player/stream_component.h"

namespace vexmora {

namespace {

// Bytes per second assumed for relative byte seeks in files without a bit rate.
constexpr double DefaultByteRate = 180000;
constexpr int MaxAudioVolume = 128;

}  // namespace

// ---- Pause and step --------------------------------------------------------

void TCustomPlayer::Pause() {
  const auto is = OpenState();
  if (!is || is->paused) return;
  player::ToggleStreamPause(*is);
  step = false;
  SetState(psPause);
}

void TCustomPlayer::Resume() {
  const auto is = OpenState();
  if (!is || !is->paused) return;
  player::ToggleStreamPause(*is);
  step = false;
  SetState(psResume);
}

void TCustomPlayer::TogglePause() {
  const auto is = OpenState();
  if (!is) return;
  player::ToggleStreamPause(*is);
  step = false;
  SetState(is->paused ? psPause : psResume);
}

void TCustomPlayer::StepToNextFrame() {
  const auto is = OpenState();
  if (!is) return;
  // Stepping is set first so that the video thread pauses after the very
  // next picture.
  const bool wasStepping = step.exchange(true);
  if (is->paused) player::ToggleStreamPause(*is);
  if (!wasStepping) SetState(psStep);
}

void TCustomPlayer::ToggleAudioDisplay() {
  const auto is = OpenState();
  if (!is) return;
  is->show_audio = !is->show_audio;
  PostEvent(player::evExpose);
}

bool TCustomPlayer::Paused() const {
  const auto is = OpenState();
  return !is || is->paused;
}

// ---- Seeking ---------------------------------------------------------------

void TCustomPlayer::SeekStepIfPaused(player::TVideoState& is) {
  // One picture at the new position is shown, then playback pauses again.
  if (!is.paused) return;
  step = true;
  player::ToggleStreamPause(is);
}

void TCustomPlayer::Seek(int64_t APTS, TSeekFlags ASeekFlags) {
  const auto is = OpenState();
  if (!is) return;
  if (ASeekFlags.Contains(sfByte)) {
    player::StreamSeek(*is, APTS, 0, ASeekFlags.Mask());
  } else {
    int64_t target = APTS;
    if (is->ic->duration != AV_NOPTS_VALUE) target = std::min(target, is->ic->duration);
    if (is->ic->start_time != AV_NOPTS_VALUE) target += is->ic->start_time;
    player::StreamSeek(*is, target, APTS <= 0 ? 1 : 0, ASeekFlags.Mask());
  }
  SeekStepIfPaused(*is);
}

void TCustomPlayer::Seek(double ADelta, TSeekFlags ASeekFlags) {
  const auto is = OpenState();
  if (!is) return;
  if (ASeekFlags.Contains(sfByte)) {
    const double byteRate =
        is->ic->bit_rate > 0 ? static_cast<double>(is->ic->bit_rate) / 8.0 : DefaultByteRate;
    const auto distance = static_cast<int64_t>(ADelta * byteRate);
    const int64_t position = is->ic->pb != nullptr ? avio_tell(is->ic->pb) : 0;
    player::StreamSeek(*is, position + distance, distance, ASeekFlags.Mask());
  } else {
    const double target = player::GetMasterClock(*is) + ADelta;
    player::StreamSeek(*is, static_cast<int64_t>(target * AV_TIME_BASE),
                       static_cast<int64_t>(ADelta * AV_TIME_BASE), ASeekFlags.Mask());
  }
  SeekStepIfPaused(*is);
}

// ---- Pictures --------------------------------------------------------------

const TBitmap& TCustomPlayer::CurrentFrame() {
  int64_t pts = 0;
  return CurrentFrame(pts);
}

const TBitmap& TCustomPlayer::CurrentFrame(int64_t& APTS) {
  if (!FRGBContext) FRGBContext = std::make_unique<TRGBConvertContext>();
  if (!FRGBContext->Bitmap) FRGBContext->Bitmap = std::make_unique<TBitmap>();
  TBitmap& bitmap = *FRGBContext->Bitmap;
  std::lock_guard<player::TServedMutex> dataGuard(FDataLock);
  const auto is = OpenState();
  if (!is || is->video_st == nullptr) {
    bitmap.SetSize(0, 0);
    APTS = -1;
    return bitmap;
  }
  bitmap.SetSize(is->video_dec->width, is->video_dec->height);
  player::TVideoPicture& vp = is->pictq[is->pictq_rindex];
  std::lock_guard<player::TServedMutex> guard(vp.bmp_lock);
  APTS = static_cast<int64_t>(vp.pts * 1000000.0) - is->StartTime;
  if (vp.bmp && !ConvertToBitmap(*FRGBContext, PlanesOf(vp.bmp.get()), AV_PIX_FMT_YUV420P,
                                 vp.height, vp.width))
    FRGBContext->Bitmap->SetSize(0, 0);
  return *FRGBContext->Bitmap;
}

void TCustomPlayer::UpdateScreenPosition() {
  if (FScreenHandle == nullptr) return;
  int width = 0;
  int height = 0;
  FScreenHandle->ClientSize(width, height);
  PostEvent(player::evResize, width, height);
}

// ---- Properties ------------------------------------------------------------

std::string TCustomPlayer::Format() const {
  return file_iformat != nullptr ? file_iformat->name : "";
}

void TCustomPlayer::SetFormat(const std::string& AName) {
  if (!AVLibLoaded()) {
    ReportError("libav not loaded.");
    return;
  }
  if (AName.empty()) {
    file_iformat = nullptr;
    return;
  }
  const AVInputFormat* format = av_find_input_format(AName.c_str());
  if (format == nullptr) throw PlayerException("Unknown input format: " + AName);
  file_iformat = format;
}

void TCustomPlayer::SetFullScreen(bool value) {
  if (is_full_screen == value) return;
  is_full_screen = value;
  PostEvent(player::evRedisplay);
}

void TCustomPlayer::SetAspectRatio(float value) {
  if (FAspectRatio.exchange(value) == value) return;
  PostEvent(player::evRedisplay);
}

void TCustomPlayer::SetAudioVolume(int value) { FAudioVolume = std::clamp(value, 0, MaxAudioVolume); }

double TCustomPlayer::AudioClock() const {
  const auto is = OpenState();
  return is ? player::GetAudioClock(*is) : -1;
}

double TCustomPlayer::VideoClock() const {
  const auto is = OpenState();
  return is ? player::GetVideoClock(*is) : -1;
}

double TCustomPlayer::MasterClock() const {
  const auto is = OpenState();
  return is ? player::GetMasterClock(*is) : -1;
}

// ---- Stream switching ------------------------------------------------------

int TCustomPlayer::AudioStreamIndex() const {
  const auto is = OpenState();
  return is ? is->audio_stream.load() : -1;
}

int TCustomPlayer::VideoStreamIndex() const {
  const auto is = OpenState();
  return is ? is->video_stream.load() : -1;
}

int TCustomPlayer::SubtitleStreamIndex() const {
  const auto is = OpenState();
  return is ? is->subtitle_stream.load() : -1;
}

void TCustomPlayer::SetAudioStreamIndex(int AIndex) { SwitchStream(AVMEDIA_TYPE_AUDIO, AIndex); }

void TCustomPlayer::SetVideoStreamIndex(int AIndex) { SwitchStream(AVMEDIA_TYPE_VIDEO, AIndex); }

void TCustomPlayer::SetSubtitleStreamIndex(int AIndex) {
  SwitchStream(AVMEDIA_TYPE_SUBTITLE, AIndex);
}

void TCustomPlayer::SwitchStream(AVMediaType kind, int AIndex) {
  const auto is = OpenState();
  if (!is) return;
  const int current = kind == AVMEDIA_TYPE_AUDIO   ? is->audio_stream.load()
                      : kind == AVMEDIA_TYPE_VIDEO ? is->video_stream.load()
                                                   : is->subtitle_stream.load();
  if (AIndex == current) return;
  const int count = static_cast<int>(is->ic->nb_streams);
  if (kind != AVMEDIA_TYPE_SUBTITLE && (current < 0 || current >= count)) {
    ReportError("the current stream is not valid.");
    return;
  }
  const int lowest = kind == AVMEDIA_TYPE_SUBTITLE ? -1 : 0;
  if (AIndex < lowest || AIndex >= count) {
    ReportError("the stream index is not valid.");
    return;
  }
  if (AIndex >= 0) {
    const AVCodecParameters* parameters = is->ic->streams[AIndex]->codecpar;
    if (parameters->codec_type != kind) {
      ReportError("the stream type is not matched.");
      return;
    }
    if (kind == AVMEDIA_TYPE_AUDIO &&
        (parameters->sample_rate <= 0 || parameters->ch_layout.nb_channels <= 0)) {
      ReportError("the audio stream is not invalid.");
      return;
    }
  }
  std::lock_guard<player::TServedMutex> guard(FDataLock);
  player::RunServed([&] {
    if (current >= 0) player::StreamComponentClose(*is, current);
    if (AIndex >= 0) player::StreamComponentOpen(*is, AIndex);
  });
}

}  // namespace vexmora
