/*
 * Carries out the calls made on the player from outside: pausing, stepping, seeking, fetching the
 * picture, changing settings and switching streams. Calls that concern the open file first fetch
 * it with OpenState, and do nothing or return a neutral value when there is none. Pausing and
 * resuming correct the clocks in the calling thread. Seeks and stream switches are left as
 * requests for the read thread; a seek returns at once, while a switch waits until it is served.
 * Changes to the display are posted as events.
 */
#include <algorithm>

#include "player/clocks.h"
#include "player/custom_player.h"
#include "player/player_core.h"
#include "player/player_session.h"

namespace vexmora {

namespace {

// Bytes per second assumed for relative byte seeks in files without a bit rate.
constexpr double DefaultByteRate = 180000;
constexpr int MaxAudioVolume = 128;

}  // namespace

// ---- Pause and step --------------------------------------------------------

void TCustomPlayer::Pause() {
  const auto is = OpenState();
  // A second pause must not reach PauseStream: it would move pause_start_time forward, and the
  // later resume would shift frame_timer by too little.
  if (!is || is->paused) return;
  player::PauseStream(*is);
  step = false;
  SetState(psPause);
}

void TCustomPlayer::Resume() {
  const auto is = OpenState();
  // Resuming a running file would add the time since some earlier pause to frame_timer and delay
  // the next picture. After a real pause of 2 s the timer moves by 2.0.
  if (!is || !is->paused) return;
  player::ResumeStream(*is);
  step = false;
  SetState(psResume);
}

void TCustomPlayer::TogglePause() {
  const auto is = OpenState();
  if (!is) return;
  if (is->paused)
    player::ResumeStream(*is);
  else
    player::PauseStream(*is);
  step = false;
  SetState(is->paused ? psPause : psResume);
}

void TCustomPlayer::StepToNextFrame() {
  const auto is = OpenState();
  if (!is) return;
  // The file stays paused; the video thread decodes one more picture for the
  // display. A file without video has nothing to step to and just pauses.
  if (!is->paused) player::PauseStream(*is);
  if (is->video_stream >= 0) player::RequestPicture(*is);
  // Only the first step reports psStep. Further steps just request a picture, until Pause, Resume
  // or TogglePause clears the flag.
  if (!step) {
    step = true;
    SetState(psStep);
  }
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

void TCustomPlayer::Seek(int64_t APTS, TSeekFlags ASeekFlags) {
  const auto is = OpenState();
  if (!is) return;
  // For a byte seek APTS is a position in bytes, so neither the duration limit nor the start time,
  // both in µs, may be applied to it.
  if (ASeekFlags.Contains(sfByte)) {
    player::RequestSeek(*is, APTS, 0, ASeekFlags.Mask());
    return;
  }
  int64_t target = APTS;
  // APTS counts from the start of the file, so it is limited to the duration before the
  // container's start time is added. With a duration of 60 s and a start time of 1.4 s, a request
  // for 90 s becomes 60000000 and then 61400000.
  if (is->ContainerDuration != AV_NOPTS_VALUE) target = std::min(target, is->ContainerDuration);
  if (is->ContainerStartTime != AV_NOPTS_VALUE) target += is->ContainerStartTime;
  player::RequestSeek(*is, target, APTS <= 0 ? 1 : 0, ASeekFlags.Mask());
}

void TCustomPlayer::Seek(double ADelta, TSeekFlags ASeekFlags) {
  const auto is = OpenState();
  if (!is) return;
  if (ASeekFlags.Contains(sfByte)) {
    // The bit rate counts bits, hence the division by 8. At 1600000 bits per second a delta of -10
    // s gives -2000000 bytes; without a bit rate it gives -1800000.
    const double byteRate =
        is->BitRate > 0 ? static_cast<double>(is->BitRate) / 8.0 : DefaultByteRate;
    const auto distance = static_cast<int64_t>(ADelta * byteRate);
    // The read thread adds its own byte position.
    player::RequestSeek(*is, distance, distance, ASeekFlags.Mask(), true);
    return;
  }
  // The clock and the delta are in seconds and are scaled to µs for the request. At 32.5 s a delta
  // of 10 asks for position 42500000 with a rel of 10000000. The duration limit of the absolute
  // seek is not applied here.
  const double target = player::GetMasterClock(*is) + ADelta;
  player::RequestSeek(*is, static_cast<int64_t>(target * AV_TIME_BASE),
                      static_cast<int64_t>(ADelta * AV_TIME_BASE), ASeekFlags.Mask());
}

// ---- Pictures --------------------------------------------------------------

const TBitmap& TCustomPlayer::CurrentFrame() {
  int64_t pts = 0;
  return CurrentFrame(pts);
}

// The bitmap belongs to the player and is reused, so the next call overwrites what an earlier one
// returned. With no open file or no video it is 0 by 0 and APTS is -1.
const TBitmap& TCustomPlayer::CurrentFrame(int64_t& APTS) {
  if (!FRGBContext) FRGBContext = std::make_unique<TRGBConvertContext>();
  if (!FRGBContext->Bitmap) FRGBContext->Bitmap = std::make_unique<TBitmap>();
  TBitmap& bitmap = *FRGBContext->Bitmap;
  const auto session = Session();
  const auto is = OpenState();
  APTS = -1;
  if (!session || !is || is->video_stream < 0) {
    bitmap.SetSize(0, 0);
    return bitmap;
  }
  // Pixels and time of the picture on screen, taken together.
  if (!session->Shown.CopyTo(bitmap, APTS)) {
    const player::TStreamFacts& video = is->streams[static_cast<size_t>(is->video_stream)];
    bitmap.SetSize(video.Width, video.Height);
  }
  return bitmap;
}

void TCustomPlayer::UpdateScreenPosition() {
  if (FScreenHandle == nullptr) return;
  FScreenHandle->ClientSize(screen_width, screen_height);
  PostEvent(player::evResize);
}

void TCustomPlayer::Redraw() { PostEvent(player::evExpose); }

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
  // An unknown name throws before file_iformat is assigned, so the previous choice stays in force.
  // An empty name has already cleared it above.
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
  // The exchange stores the new value and yields the old one in a single step, so setting the same
  // ratio again causes no redisplay.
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

// Checks the request against the facts kept in the state, then passes it to the read thread and
// waits. Errors are reported, not thrown, and leave the current stream playing.
void TCustomPlayer::SwitchStream(AVMediaType kind, int AIndex) {
  const auto is = OpenState();
  if (!is) return;
  const int current = kind == AVMEDIA_TYPE_AUDIO   ? is->audio_stream.load()
                      : kind == AVMEDIA_TYPE_VIDEO ? is->video_stream.load()
                                                   : is->subtitle_stream.load();
  if (AIndex == current) return;
  const int count = static_cast<int>(is->streams.size());
  // Audio and video can only move from one valid stream to another. Subtitles may be off before
  // the switch, so a current index of -1 is accepted for them.
  if (kind != AVMEDIA_TYPE_SUBTITLE && (current < 0 || current >= count)) {
    ReportError("the current stream is not valid.");
    return;
  }
  // An index of -1 turns subtitles off; it passes the range check and skips the stream checks
  // below. With three streams the highest index accepted is 2.
  const int lowest = kind == AVMEDIA_TYPE_SUBTITLE ? -1 : 0;
  if (AIndex < lowest || AIndex >= count) {
    ReportError("the stream index is not valid.");
    return;
  }
  if (AIndex >= 0) {
    const player::TStreamFacts& stream = is->streams[static_cast<size_t>(AIndex)];
    if (stream.Kind != kind) {
      ReportError("the stream type is not matched.");
      return;
    }
    if (kind == AVMEDIA_TYPE_AUDIO && (stream.SampleRate <= 0 || stream.Channels <= 0)) {
      ReportError("the audio stream is not invalid.");
      return;
    }
  }
  // The read thread owns the container and its streams: it makes the switch
  // while this thread keeps serving calls and events.
  {
    std::lock_guard<std::mutex> guard(is->switch_lock);
    // The request is written and switch_done reset under one lock. Without the reset, the signal
    // left by an earlier switch would end the wait below at once.
    is->switch_req = player::TStreamSwitch{kind, current, AIndex};
    is->switch_done.Reset();
  }
  // The wait has no time limit, so it must also end on abort_request; otherwise closing the file
  // during a switch could leave the caller waiting.
  PumpMessagesUntil([&is] { return is->switch_done.IsSet() || is->abort_request; }, WaitForever);
}

}  // namespace vexmora
