/*
 * Opens, plays and stops one file at a time. Each successful Open publishes a session with its own
 * stream state and event queue, a play thread that runs the event loop and an event thread that
 * delivers notices. Stop queues a quit event and waits for the play thread, closing the file
 * itself if that takes too long. Replaced sessions are kept in FEndedSessions until their threads
 * are joined. FSessionLock guards the session pointers and FDataLock the state while an event is
 * handled; where both are needed, FDataLock is taken first.
 */
#include "player/custom_player.h"

#include <SDL.h>

#include <chrono>
#include <thread>

#include "medialib/loader.h"
#include "platform/main_thread.h"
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
// Both limits must be exceeded: at 100 ms a check, Stop closes the file on the 11th check, after
// about 1.1 seconds, during a read, and otherwise on the 21st, after about 2.1.
constexpr int StopAttemptsMax = 20;
// How long opening paused waits for the first picture.
constexpr milliseconds FirstPictureWait{1000};

}  // namespace

// Returns SDL's name for the driver. An empty name means no explicit choice, which
// ApplyDriverHints relies on.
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

TCustomPlayer::TCustomPlayer()
    : FLastPTS(AV_NOPTS_VALUE), FAVProbe(std::make_unique<TAVProbe>()), FPlayTime(AV_NOPTS_VALUE) {}

TCustomPlayer::~TCustomPlayer() { Shutdown(); }

// Does its work once; later calls, such as the destructor's after an explicit call, return at
// once. The handlers are taken off before Stop, because stopping itself produces state notices.
void TCustomPlayer::Shutdown() {
  if (FShutDown) return;
  FShutDown = true;
  SetOnPosition(nullptr);
  SetOnState(nullptr);
  SetOnHook(nullptr);
  Stop(true);
  std::shared_ptr<TPlaySession> session;
  {
    std::lock_guard<std::mutex> guard(FSessionLock);
    // Taken out of FSession, so Session and OpenState find nothing from here on. The session moves
    // to the ended list below, where its threads are joined with the others.
    session = std::move(FSession);
  }
  if (session) {
    // Open may have failed half-way, or Stop closed the file by force.
    CloseSessionFile(*session);
    std::lock_guard<std::mutex> guard(FSessionLock);
    FEndedSessions.push_back(std::move(session));
  }
  {
    // The play thread of a file closed by force ends at its next event.
    std::lock_guard<std::mutex> guard(FSessionLock);
    for (const auto& ended : FEndedSessions) ended->Events->Push({player::evQuit, {}});
  }
  // The threads' bodies use this object, so all of them must have ended before its members go.
  ReleaseEndedSessions(true);
  FAVProbe->CloseFile();
}

// ---- Libraries -------------------------------------------------------------

bool TCustomPlayer::AVLibLoaded() const { return TFFmpegLoader::Instance().Loaded(PlayerLibraries); }

bool TCustomPlayer::LoadAVLib(const std::string& APath) {
  TFFmpegLoader& loader = TFFmpegLoader::Instance();
  loader.SetLibraryPath(APath);
  if (loader.Load(PlayerLibraries)) return true;
  // loader's message is kept for LastErrMsg, under the lock that its readers take.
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
    // The lock is released before logging, so code reached from Log can call LastErrMsg without
    // waiting for itself.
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
  // The copied pointer keeps the session alive for the caller even if another thread replaces it
  // meanwhile.
  std::lock_guard<std::mutex> guard(FSessionLock);
  return FSession;
}

std::shared_ptr<player::TVideoState> TCustomPlayer::OpenState() const {
  std::lock_guard<std::mutex> guard(FSessionLock);
  // Null without a session, and also once CloseSessionFile has taken the state out of it.
  return FSession ? FSession->State : nullptr;
}

player::TSurfaceSettings TCustomPlayer::SurfaceSettings() const {
  return player::TSurfaceSettings{is_full_screen, fs_screen_width, fs_screen_height, screen_width,
                                  screen_height};
}

void TCustomPlayer::PostEvent(player::TPlayerEventKind kind) {
  // The file may be closed between the check and the push. The event then lands in the queue of a
  // session that the local pointer still holds.
  if (auto session = Session(); session && OpenState())
    session->Events->Push(player::TPlayerEvent{kind, SurfaceSettings()});
}

// Joins the threads of replaced sessions: all of them with `wait`, otherwise just those that have
// ended already.
void TCustomPlayer::ReleaseEndedSessions(bool wait) {
  std::vector<std::shared_ptr<TPlaySession>> ended;
  {
    // Sessions are picked under the lock but joined after it is released. A play thread takes
    // FSessionLock when it closes its file, so joining while holding it could block forever.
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
  const std::string name = AudioDriverName(FAudioDriver);
  // Resetting the hint keeps a driver chosen for an earlier file from staying in force.
  if (name.empty())
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  else
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, name.c_str(), SDL_HINT_OVERRIDE);
}

bool TCustomPlayer::StartSDL(TPlaySession& session, TDisplaySink* display) {
  // Without sound SDL is not needed at all: the pictures go to the sink.
  if (audio_disable) return true;
  // SDL picks the driver while the subsystem starts, so the hint has to be set before that.
  ApplyDriverHints();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    char text[512];
    std::snprintf(text, sizeof(text), "Could not initialize SDL with ScreenHandle(%u): %s",
                  display != nullptr ? display->WindowId() : 0u, SDL_GetError());
    ReportError(text);
    return false;
  }
  // SDL counts the starts of a subsystem. This flag records that the session owes one matching
  // quit.
  session.SDLStarted = true;
  const char* driver = SDL_GetCurrentAudioDriver();
  Log(llDebug, std::string("using audio driver: ") + (driver != nullptr ? driver : ""));
  return true;
}

void TCustomPlayer::StopSDL(TPlaySession& session) {
  // Reached from the play thread, from a forced close and from a failed Open. The exchange lets
  // one of them through, so each start is paired with a single quit.
  if (session.SDLStarted.exchange(false)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// ---- Per-file settings -----------------------------------------------------

TCustomPlayer::TPerFileSettings TCustomPlayer::SavePerFileSettings() const {
  // The values are given by position and must follow the order of the fields in TPerFileSettings,
  // here and in ResetPerFileSettings.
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

void TCustomPlayer::ResetPerFileSettings() {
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
  // Tidies up sessions that have ended by now, without waiting for the others.
  ReleaseEndedSessions(false);

  auto session = std::make_shared<TPlaySession>();
  session->Sink = AScreenHandle;
  if (!StartSDL(*session, AScreenHandle)) return false;
  if (display_disable)
    video_disable = true;
  else if (AScreenHandle != nullptr)
    AScreenHandle->ScreenSize(fs_screen_width, fs_screen_height);
  FScreenHandle = AScreenHandle;
  if (FHookContext) ResetRGBConvertContext(*FHookContext);

  auto state =
      player::StartStreamState(*this, *this, AFileName, file_iformat, APaused, session->Events);
  bool opened = false;
  if (state) {
    {
      std::lock_guard<std::mutex> guard(FSessionLock);
      // Published while the opening is waited for, so that Stop in another thread can abort it.
      FOpening = state;
    }
    // A timeout of zero or less waits without a limit.
    opened = player::WaitStreamOpened(
        *state, FOpenTimeout > 0 ? milliseconds(FOpenTimeout) : WaitForever);
    std::lock_guard<std::mutex> guard(FSessionLock);
    // Cleared only if it is still this state, so an opening registered by another call is left
    // alone.
    if (FOpening == state) FOpening.reset();
  }
  if (!opened) {
    // The session has not been published yet, so Stop cannot find it and SDL has to be given back
    // here.
    StopSDL(*session);
    return false;
  }
  std::shared_ptr<TPlaySession> previous;
  {
    // CloseSessionFile takes the two locks in the same order. Taking them the other way round here
    // could deadlock.
    std::lock_guard<TServedMutex> dataGuard(FDataLock);
    std::lock_guard<std::mutex> guard(FSessionLock);
    session->State = state;
    previous = std::move(FSession);
    // The list keeps the old session until its threads are joined, while StartThreads receives it
    // to keep the notices in order.
    if (previous) FEndedSessions.push_back(previous);
    FSession = session;
  }
  input_filename = AFileName;
  LoadProbe(AFileName);
  NotifyFileOpen(*state);
  // Set before the play thread starts; from then on the event loop changes it under FDataLock.
  state->surface = SurfaceSettings();
  if (!StartThreads(session, std::move(previous))) return false;
  if (APaused) WaitForFirstPicture(*session);
  std::lock_guard<std::mutex> guard(FErrLock);
  // Cleared at the very end, so a failed Open leaves its message readable.
  FLastErrMsg.clear();
  return true;
}

void TCustomPlayer::LoadProbe(const std::string& AFileName) {
  // A container of its own: the playing one is the read thread's alone.
  FAVProbe->CloseFile();
  // A failure here costs the file information but not the playback: Open goes on.
  if (!FAVProbe->LoadFile(AFileName, Format()))
    Log(llWarning, "the file information is not available: " + FAVProbe->LastErrMsg());
}

bool TCustomPlayer::StartThreads(const std::shared_ptr<TPlaySession>& session,
                                 std::shared_ptr<TPlaySession> previous) {
  // The thread belongs to the session, so its body gets a plain pointer; a shared one would make
  // the session hold itself. FSession or the ended list keeps it alive until the thread is joined.
  TPlaySession* current = session.get();
  // The previous file's stop notice may still be on its way.
  auto afterPrevious = [previous = std::move(previous)] {
    while (previous && !previous->Ended())
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  // The event thread comes first, so the play thread's notices have someone to deliver them. If it
  // cannot start, the play thread is not tried.
  const bool started =
      current->EventThread.Start(current->Notices,
                                 [this](const TPlayNotice& notice) { Deliver(notice); },
                                 std::move(afterPrevious)) &&
      current->PlayThread.Start([this, current] { PlayThreadBody(*current); });
  if (started) return true;
  ReportError("SDL_CreateThread() failed.");
  // No event loop is running to serve a quit event, so the file is closed directly.
  CloseSessionFile(*current);
  // The stop state is normally sent by the play thread's body, which did not run.
  current->Notices->Queue(pnState, psStop);
  return false;
}

void TCustomPlayer::WaitForFirstPicture(TPlaySession& session) {
  const auto state = OpenState();
  // Without a video stream no picture will come, so there is nothing to wait for.
  if (!state || state->video_stream < 0) return;
  // The video thread decodes this one picture although the file is paused,
  // and the event loop shows it.
  PumpMessagesUntil(
      [&session] { return session.PictureShown.load() || session.StopEvent.IsSet(); },
      FirstPictureWait);
}

void TCustomPlayer::AbortOpening() {
  std::lock_guard<std::mutex> guard(FSessionLock);
  // Only raises the flag; the Open call that is waiting does its own cleaning up.
  if (FOpening) FOpening->abort_request = true;
}

// Can be called repeatedly. Without `AWaitForStop` it asks for the stop and returns while the play
// thread may still be closing the file.
void TCustomPlayer::Stop(bool AWaitForStop) {
  AbortOpening();
  const auto session = Session();
  if (!session) return;
  if (OpenState()) {
    // Settings made after this (for the next file) are kept.
    if (!session->StopRequested) {
      // The first request alone resets the per-file settings, so a second Stop does not wipe those
      // made since.
      session->StopRequested = true;
      ResetPerFileSettings();
      FAVProbe->CloseFile();
    }
    session->Events->Push({player::evQuit, {}});
  }
  if (!AWaitForStop) return;
  if (!session->PlayThread.Started()) {
    // No event loop to serve the quit event (Open has not got that far).
    CloseSessionFile(*session);
    return;
  }
  for (int attempts = 0;;) {
    // The event is set at the very end of PlayThreadBody, so returning here means that the file is
    // closed and the sink cleared.
    if (session->StopEvent.WaitFor(StopPoll)) return;
    std::shared_ptr<player::TVideoState> state;
    {
      std::lock_guard<std::mutex> guard(FSessionLock);
      state = session->State;
    }
    // Not there any more: the event loop is closing it.
    if (!state) continue;
    // Checks made after the state was taken away are not counted, so a close already under way in
    // the event loop is waited for, however long it takes.
    ++attempts;
    session->Events->Push({player::evQuit, {}});
    // After a forced close the play thread may still be running. It leaves its loop at the next
    // event, when it finds no state.
    if ((attempts > StopAttemptsWhileReading && state->Reading) || attempts > StopAttemptsMax) {
      CloseSessionFile(*session);
      return;
    }
  }
}

// Can be called from several threads. The state is moved out under both locks, so one caller gets
// it and closes it, and the others find null and return.
void TCustomPlayer::CloseSessionFile(TPlaySession& session) {
  std::shared_ptr<player::TVideoState> state;
  {
    std::lock_guard<TServedMutex> dataGuard(FDataLock);
    std::lock_guard<std::mutex> guard(FSessionLock);
    state = std::move(session.State);
  }
  if (!state) return;
  // Runs with both locks released, so a slow close does not hold up callers of Session or
  // OpenState.
  player::CloseStreamState(*state);
  FLastPTS = AV_NOPTS_VALUE;
  FCurrentPTS = -1;
  StopSDL(session);
}

// ---- Play thread -----------------------------------------------------------

void TCustomPlayer::PlayThreadBody(TPlaySession& session) {
  SetState(psPlay, session);
  EventLoop(session);
  session.Shown.Clear();
  if (session.Sink != nullptr) session.Sink->Clear();
  StopSDL(session);
  SetState(psStop, session);
  // Must come last: a waiting Stop returns as soon as this is set and counts on all the steps
  // above being done.
  session.StopEvent.Set();
}

void TCustomPlayer::EventLoop(TPlaySession& session) {
  for (;;) {
    const player::TPlayerEvent event = session.Events->Wait();
    // Served before FDataLock is taken, because CloseSessionFile takes that lock itself.
    if (event.Kind == player::evQuit) {
      CloseSessionFile(session);
      return;
    }
    std::shared_ptr<player::TVideoState> state;
    player::TDrawWork work;
    {
      std::lock_guard<TServedMutex> guard(FDataLock);
      // Null when Stop has closed the file by force. Otherwise the local pointer keeps the state
      // alive for the drawing after the lock is released.
      state = session.State;
      if (!state) return;
      HandleEvent(session, *state, event, work);
    }
    // The sink is called with no lock held.
    player::Draw(*state, session.Sink, work);
    // Ends the wait in WaitForFirstPicture, once something was drawn and the surface is open.
    if (work.Show != player::TDrawWork::shNothing && state->surface_open)
      session.PictureShown = true;
    if (event.Kind == player::evRefresh) ReportPosition(session, *state);
  }
}

// Runs with FDataLock held, so it only prepares `work`; EventLoop draws it after releasing the
// lock.
void TCustomPlayer::HandleEvent(TPlaySession& session, player::TVideoState& is,
                                const player::TPlayerEvent& event, player::TDrawWork& work) {
  switch (event.Kind) {
    case player::evResize:
    case player::evRedisplay:
      // Resize and redisplay bring new surface settings and mark the surface stale, while an
      // expose repaints with those already in force.
      is.surface = event.Surface;
      is.surface_stale = true;
      player::PrepareRedisplay(is, session.Shown, work);
      break;
    case player::evExpose:
      player::PrepareRedisplay(is, session.Shown, work);
      break;
    case player::evAlloc:
      player::AllocPicture(is, work);
      break;
    case player::evRefresh:
      player::VideoRefresh(is, session.Shown, work);
      break;
    // EventLoop returns on a quit event before coming here.
    case player::evQuit:
      break;
  }
}

}  // namespace vexmora
