#include "player/custom_player.h"

#include <SDL.h>

#include <chrono>
#include <thread>

#include "medialib/loader.h"
#include "player/display.h"
#include "player/player_core.h"
#include "player/player_session.h"
#include "player/refresh.h"

namespace vexmora {

namespace {

using std::chrono::milliseconds;

// `Stop` checks this often whether the play thread has ended ...
constexpr milliseconds StopPoll{100};
// ... and closes the file itself after this many checks while the reader is
// blocked in a read, or after the second number in any case.
constexpr int StopAttemptsWhileReading = 10;
constexpr int StopAttemptsMax = 20;
// How long opening paused waits for the first picture.
constexpr milliseconds FirstPictureWait{1000};

}  // namespace

std::string AudioDriverName(TAudioDriver driver) {
  switch (driver) {
    case adDirectSound:
      return "pulseaudio";
    case adWaveOut:
      return "alsa";
    case adDefault:
      break;
  }
  return "";
}

std::string VideoDriverName(TVideoDriver driver) {
  switch (driver) {
    case vdDirectDraw:
      return "x11";
    case vdGDI:
      return "wayland";
    case vdDefault:
      break;
  }
  return "";
}

TCustomPlayer::TCustomPlayer()
    : FLastPTS(AV_NOPTS_VALUE), FAVProbe(std::make_unique<TAVProbe>()), FPlayTime(AV_NOPTS_VALUE) {}

TCustomPlayer::~TCustomPlayer() {
  SetOnPosition(nullptr);
  SetOnState(nullptr);
  SetOnHook(nullptr);
  Stop(true);
  // A file still open here was left by an Open that failed half-way.
  std::shared_ptr<TPlaySession> session;
  {
    std::lock_guard<std::mutex> guard(FSessionLock);
    session = std::move(FSession);
  }
  if (session) {
    std::lock_guard<player::TServedMutex> guard(FDataLock);
    CloseSessionFile(*session);
    std::lock_guard<std::mutex> sessionGuard(FSessionLock);
    FEndedSessions.push_back(std::move(session));
  }
  // The play thread of a file closed by force ends at its next event.
  for (const auto& ended : FEndedSessions) ended->Events->Push({player::evQuit});
  ReleaseEndedSessions(true);
  std::lock_guard<std::mutex> guard(FProbeLock);
  FAVProbe.reset();
}

// ---- Libraries -------------------------------------------------------------

bool TCustomPlayer::AVLibLoaded() const { return TFFmpegLoader::Instance().Loaded(PlayerLibraries); }

bool TCustomPlayer::LoadAVLib(const std::string& APath) {
  TFFmpegLoader& loader = TFFmpegLoader::Instance();
  loader.SetLibraryPath(APath);
  if (loader.Load(PlayerLibraries)) return true;
  std::lock_guard<std::mutex> guard(FErrLock);
  FLastErrMsg = loader.LastErrMsg();
  return false;
}

void TCustomPlayer::UnloadAVLib() { TFFmpegLoader::Instance().Unload(PlayerLibraries); }

// ---- Messages --------------------------------------------------------------

void TCustomPlayer::Log(TLogLevel level, const std::string& text) {
  TFFLogger::Instance().Log(this, level, text);
}

void TCustomPlayer::ReportError(const std::string& text) {
  {
    std::lock_guard<std::mutex> guard(FErrLock);
    FLastErrMsg = text;
  }
  Log(llError, text);
}

std::string TCustomPlayer::LastErrMsg() const {
  std::lock_guard<std::mutex> guard(FErrLock);
  return FLastErrMsg;
}

// ---- Sessions --------------------------------------------------------------

std::shared_ptr<TCustomPlayer::TPlaySession> TCustomPlayer::Session() const {
  std::lock_guard<std::mutex> guard(FSessionLock);
  return FSession;
}

std::shared_ptr<player::TVideoState> TCustomPlayer::OpenState() const {
  std::lock_guard<std::mutex> guard(FSessionLock);
  return FSession ? FSession->State : nullptr;
}

void TCustomPlayer::PostEvent(player::TPlayerEventKind kind, int width, int height) {
  if (auto session = Session(); session && OpenState())
    session->Events->Push(player::TPlayerEvent{kind, width, height});
}

void TCustomPlayer::ReleaseEndedSessions(bool wait) {
  std::vector<std::shared_ptr<TPlaySession>> ended;
  {
    std::lock_guard<std::mutex> guard(FSessionLock);
    for (auto it = FEndedSessions.begin(); it != FEndedSessions.end();) {
      if (wait || (*it)->Ended()) {
        ended.push_back(std::move(*it));
        it = FEndedSessions.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const auto& session : ended) {
    session->PlayThread.Join();
    session->EventThread.Join();
  }
}

// ---- SDL -------------------------------------------------------------------

void TCustomPlayer::ApplyDriverHints() const {
  // An explicit choice overrides the environment; the default leaves SDL's
  // own choice (and SDL_AUDIODRIVER of the environment) alone.
  const auto apply = [](const char* hint, const std::string& name) {
    if (name.empty())
      SDL_ResetHint(hint);
    else
      SDL_SetHintWithPriority(hint, name.c_str(), SDL_HINT_OVERRIDE);
  };
  apply(SDL_HINT_AUDIODRIVER, AudioDriverName(FAudioDriver));
  apply(SDL_HINT_VIDEODRIVER, VideoDriverName(FVideoDriver));
}

bool TCustomPlayer::StartSDL(TDisplaySink* display) {
  ApplyDriverHints();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    char text[512];
    std::snprintf(text, sizeof(text), "Could not initialize SDL with ScreenHandle(%u): %s",
                  display != nullptr ? display->WindowId() : 0u, SDL_GetError());
    ReportError(text);
    return false;
  }
  const char* driver = SDL_GetCurrentAudioDriver();
  Log(llDebug, std::string("using audio driver: ") + (driver != nullptr ? driver : ""));
  return true;
}

void TCustomPlayer::StopSDL(TPlaySession& session) {
  if (session.SDLStarted.exchange(false)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// ---- Per-file settings -----------------------------------------------------

TCustomPlayer::TPerFileSettings TCustomPlayer::SavePerFileSettings() const {
  return TPerFileSettings{step,       wanted_audio_stream, wanted_video_stream,
                          wanted_subtitle_stream, start_time, FPlayTime,
                          FRepeatType, FVerticalFlip};
}

void TCustomPlayer::RestorePerFileSettings(const TPerFileSettings& settings) {
  step = settings.step;
  wanted_audio_stream = settings.wanted_audio_stream;
  wanted_video_stream = settings.wanted_video_stream;
  wanted_subtitle_stream = settings.wanted_subtitle_stream;
  start_time = settings.start_time;
  FPlayTime = settings.PlayTime;
  FRepeatType = settings.RepeatType;
  FVerticalFlip = settings.VerticalFlip;
}

void TCustomPlayer::ResetPerFileFields() {
  FLastPTS = AV_NOPTS_VALUE;
  FCurrentPTS = -1;
  RestorePerFileSettings(TPerFileSettings{false, 0, 0, -1, AV_NOPTS_VALUE, AV_NOPTS_VALUE, rtStop,
                                          false});
}

// ---- Open and stop ---------------------------------------------------------

bool TCustomPlayer::Open(const std::string& AFileName, TDisplaySink* AScreenHandle, bool APaused) {
  if (!AVLibLoaded()) {
    ReportError("libav or libsdl not loaded.");
    return false;
  }
  // Closing the previous file resets the per-file settings; those the caller
  // made for this file stay.
  const TPerFileSettings settings = SavePerFileSettings();
  Stop(true);
  RestorePerFileSettings(settings);
  ReleaseEndedSessions(false);

  if (!StartSDL(AScreenHandle)) return false;
  if (display_disable)
    video_disable = true;
  else if (AScreenHandle != nullptr)
    AScreenHandle->ScreenSize(fs_screen_width, fs_screen_height);
  FScreenHandle = AScreenHandle;
  if (FRGBContext) ResetRGBConvertContext(*FRGBContext);
  if (FHookContext) ResetRGBConvertContext(*FHookContext);

  auto session = std::make_shared<TPlaySession>();
  auto state = player::OpenStreamState(*this, AFileName, file_iformat, APaused, session->Events);
  if (!state) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  session->SDLStarted = true;
  std::shared_ptr<TPlaySession> previous;
  {
    std::lock_guard<player::TServedMutex> dataGuard(FDataLock);
    std::lock_guard<std::mutex> guard(FSessionLock);
    session->State = state;
    previous = std::move(FSession);
    if (previous) FEndedSessions.push_back(previous);
    FSession = session;
  }
  input_filename = AFileName;
  {
    std::lock_guard<std::mutex> guard(FProbeLock);
    FAVProbe->SetFileHandle(state->ic);
  }
  NotifyFileOpen(*state);
  if (!StartThreads(session, std::move(previous))) return false;
  if (APaused) ShowFirstPicture(*session);
  return true;
}

bool TCustomPlayer::StartThreads(const std::shared_ptr<TPlaySession>& session,
                                 std::shared_ptr<TPlaySession> previous) {
  TPlaySession* current = session.get();
  // The previous file's stop notice may still be on its way.
  auto afterPrevious = [previous = std::move(previous)] {
    while (previous && !previous->Ended())
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  const bool started =
      current->EventThread.Start(current->Notices,
                                 [this](const TPlayNotice& notice) { Deliver(notice); },
                                 std::move(afterPrevious)) &&
      current->PlayThread.Start([this, current] { PlayThreadBody(*current); });
  if (started) return true;
  ReportError("SDL_CreateThread() failed.");
  {
    std::lock_guard<player::TServedMutex> guard(FDataLock);
    CloseSessionFile(*current);
  }
  current->Notices->Queue(pnState, psStop);
  return false;
}

void TCustomPlayer::ShowFirstPicture(TPlaySession& session) {
  const auto state = OpenState();
  if (!state || state->video_st == nullptr) return;
  // The video thread decodes this one picture although the file is paused.
  player::WaitServed([&state] { return !state->first_picture; }, FirstPictureWait);
  std::lock_guard<player::TServedMutex> guard(FDataLock);
  if (session.State) player::ShowQueuedPicture(*session.State);
}

void TCustomPlayer::Stop(bool AWaitForStop) {
  const auto session = Session();
  if (!session) return;
  if (OpenState()) session->Events->Push({player::evQuit});
  if (!AWaitForStop) return;
  if (!session->PlayThread.Started()) {
    // No event loop to serve the quit event (Open has not got that far).
    std::lock_guard<player::TServedMutex> guard(FDataLock);
    CloseSessionFile(*session);
    return;
  }
  for (int attempts = 0;;) {
    if (session->StopEvent.WaitFor(StopPoll)) return;
    std::lock_guard<player::TServedMutex> guard(FDataLock);
    if (!session->State) continue;
    ++attempts;
    session->Events->Push({player::evQuit});
    if ((attempts > StopAttemptsWhileReading && session->State->Reading) ||
        attempts > StopAttemptsMax) {
      CloseSessionFile(*session);
      return;
    }
  }
}

void TCustomPlayer::CloseSessionFile(TPlaySession& session) {
  const std::shared_ptr<player::TVideoState> state = session.State;
  if (!state) return;
  player::CloseStreamState(*state);
  {
    std::lock_guard<std::mutex> guard(FSessionLock);
    session.State.reset();
  }
  ResetPerFileFields();
  StopSDL(session);
}

// ---- Play thread -----------------------------------------------------------

void TCustomPlayer::PlayThreadBody(TPlaySession& session) {
  SetState(psPlay, session);
  EventLoop(session);
  SetState(psStop, session);
  session.StopEvent.Set();
}

void TCustomPlayer::EventLoop(TPlaySession& session) {
  for (;;) {
    const player::TPlayerEvent event = session.Events->Wait();
    std::lock_guard<player::TServedMutex> guard(FDataLock);
    if (!session.State) {
      StopSDL(session);
      return;
    }
    if (event.Kind == player::evQuit) {
      CloseSessionFile(session);
      return;
    }
    HandleEvent(session, event);
  }
}

void TCustomPlayer::HandleEvent(TPlaySession& session, const player::TPlayerEvent& event) {
  player::TVideoState& is = *session.State;
  switch (event.Kind) {
    case player::evResize:
      screen_width = event.Width;
      screen_height = event.Height;
      player::VideoOpen(is);
      break;
    case player::evExpose:
      player::VideoDisplay(is);
      break;
    case player::evAlloc:
      player::AllocPicture(is);
      break;
    case player::evRefresh:
      player::VideoRefresh(is);
      break;
    case player::evRedisplay:
      player::VideoOpen(is);
      player::VideoDisplay(is);
      break;
    case player::evQuit:
      break;
  }
}

}  // namespace vexmora
