#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "medialib/rgb_convert.h"
#include "platform/bitmap.h"
#include "player/display.h"
#include "player/display_sink.h"
#include "player/event_loop_queue.h"
#include "player/play_notices.h"
#include "player/player_host.h"
#include "player/player_options.h"
#include "player/player_types.h"
#include "platform/waits.h"
#include "platform/worker_thread.h"
#include "probe/av_probe.h"
#include "probe/probe_types.h"

namespace vexmora {

// Raised by the player on misuse only (an unknown forced input format).
class PlayerException : public std::runtime_error {
 public:
  explicit PlayerException(const std::string& message) : std::runtime_error(message) {}
};

// Plays one media file with synchronised audio (through SDL) and video (into
// a display sink), and reports back through `OnFileOpen`, `OnPosition`,
// `OnState` and, for each picture before it is shown, `OnHook`.
//
// Failures return false and leave the reason in `LastErrMsg`; a successful
// `Open` clears it. The decoding options are the public fields inherited from
// `TPlayerOptions`; opening a file takes a copy of them for its threads.
//
// Threads: the player's methods are called from one thread (the main thread
// of the application). Its waits (opening, `Stop(true)`, pausing, stream
// switching) serve the main thread's queued calls and run the GUI's events,
// and hold no lock meanwhile, so event handlers and the display sink may call
// back into the player. The display sink's contract is in display_sink.h.
// `OnHook` runs in the video decoding thread and must not call back into the
// player.
class TCustomPlayer : public TPlayerOptions, private player::TPlayerHost {
 public:
  TCustomPlayer();
  // Stops playing; every thread of the player has ended when it returns.
  ~TCustomPlayer() override;
  TCustomPlayer(const TCustomPlayer&) = delete;
  TCustomPlayer& operator=(const TCustomPlayer&) = delete;

  // Opens `AFileName` and starts playing it into `AScreenHandle` (none: no
  // pictures are shown), or shows its first picture and waits when `APaused`.
  bool Open(const std::string& AFileName, TDisplaySink* AScreenHandle, bool APaused = false);
  void Stop(bool AWaitForStop);
  void Pause();
  void Resume();
  void TogglePause();
  void StepToNextFrame();
  void ToggleAudioDisplay();
  // Absolute: µs from the start of the file, or a byte position with sfByte.
  void Seek(int64_t APTS, TSeekFlags ASeekFlags = {});
  // Relative: seconds, or about that many seconds' worth of bytes with sfByte.
  void Seek(double ADelta, TSeekFlags ASeekFlags = {});
  // A copy of the picture on screen (24-bit), owned by the player and
  // overwritten by the next call; empty without video. `APTS` is its time in
  // µs from the start of the file; -1 without video or before the first
  // picture (then the bitmap is black).
  const TBitmap& CurrentFrame();
  const TBitmap& CurrentFrame(int64_t& APTS);
  // The drawing area changed its size or place: the surface follows it, and
  // the picture on screen is shown again.
  void UpdateScreenPosition();
  // Shows the picture on screen again (the drawing area was uncovered).
  void Redraw();

  // The player's library set: avcodec, avformat, avutil, swscale,
  // swresample, the utility library and SDL.
  bool AVLibLoaded() const;
  bool LoadAVLib(const std::string& APath);
  void UnloadAVLib();

  const std::string& About() const { return FAbout; }
  void SetAbout(const std::string& value) { FAbout = value; }
  // The forced input format; empty for detection by content.
  std::string Format() const;
  void SetFormat(const std::string& AName);
  std::string FileName() const { return input_filename; }
  std::string LastErrMsg() const;
  TDisplaySink* ScreenHandle() const { return FScreenHandle; }
  bool FullScreen() const { return is_full_screen; }
  void SetFullScreen(bool value);
  int ScreenWidth() const { return screen_width; }
  void SetScreenWidth(int value) { screen_width = value; }
  int ScreenHeight() const { return screen_height; }
  void SetScreenHeight(int value) { screen_height = value; }
  int FrameWidth() const { return frame_width; }
  void SetFrameWidth(int value) { frame_width = value; }
  int FrameHeight() const { return frame_height; }
  void SetFrameHeight(int value) { frame_height = value; }
  bool DisableAudio() const { return audio_disable; }
  void SetDisableAudio(bool value) { audio_disable = value; }
  bool DisableVideo() const { return video_disable; }
  void SetDisableVideo(bool value) { video_disable = value; }
  bool DisableDisplay() const { return display_disable; }
  void SetDisableDisplay(bool value) { display_disable = value; }
  // -1 without an open file (or, for subtitles, without a subtitle stream).
  int AudioStreamIndex() const;
  void SetAudioStreamIndex(int AIndex);
  int VideoStreamIndex() const;
  void SetVideoStreamIndex(int AIndex);
  int SubtitleStreamIndex() const;
  void SetSubtitleStreamIndex(int AIndex);
  // True when no file is open or it is paused.
  bool Paused() const;
  std::string Version() const { return "2.0"; }
  float AspectRatio() const override { return FAspectRatio; }
  void SetAspectRatio(float value);
  int AudioVolume() const override { return FAudioVolume; }
  void SetAudioVolume(int value);
  bool Mute() const override { return FMute; }
  void SetMute(bool value) { FMute = value; }
  int64_t PlayTime() const { return FPlayTime; }
  void SetPlayTime(int64_t value) { FPlayTime = value; }
  TRepeatType RepeatType() const { return FRepeatType; }
  void SetRepeatType(TRepeatType value) { FRepeatType = value; }
  bool VerticalFlip() const override { return FVerticalFlip; }
  void SetVerticalFlip(bool value) { FVerticalFlip = value; }
  TAudioDriver AudioDriver() const { return FAudioDriver; }
  void SetAudioDriver(TAudioDriver value) { FAudioDriver = value; }
  // Kept for the settings that name it; the player draws through its display
  // sink and starts no SDL video, so the choice has no effect.
  TVideoDriver VideoDriver() const { return FVideoDriver; }
  void SetVideoDriver(TVideoDriver value) { FVideoDriver = value; }
  // How long `Open` waits for the file to open before it gives up, in ms; 0
  // waits as long as it takes. `Stop` cuts the wait short either way.
  int OpenTimeout() const { return FOpenTimeout; }
  void SetOpenTimeout(int value) { FOpenTimeout = value; }
  bool Hook() const { return FHook; }
  void SetHook(bool value) { FHook = value; }
  bool TriggerEventInMainThread() const { return FTriggerEventInMainThread; }
  void SetTriggerEventInMainThread(bool value) { FTriggerEventInMainThread = value; }
  TPlayState PlayState() const { return FState; }
  // µs from the start of the file; -1 before the first report.
  int64_t CurrentPTS() const { return FCurrentPTS; }
  // A probe with the open file loaded (from a container of its own, so that
  // it may be used freely); empty when no file is open.
  TAVProbe& AVProbe() { return *FAVProbe; }

  // Clocks of the open file, in seconds of container time; -1 without a file.
  double AudioClock() const;
  double VideoClock() const;
  double MasterClock() const;

  void SetOnFileOpen(TFileOpenEvent handler);
  void SetOnPosition(TPositionEvent handler);
  void SetOnState(TPlayStateEvent handler);
  void SetOnHook(THookEvent handler);

 protected:
  // Stops playing and ends every thread of the player. A class derived from
  // this one calls it first thing in its destructor, so that no thread runs
  // while its part of the object is taken down; calling it again does nothing.
  void Shutdown();

 private:
  struct TPlaySession;
  struct TPerFileSettings;

  // TPlayerHost
  void Log(TLogLevel level, const std::string& text) override;
  void ReportError(const std::string& text) override;
  TSignalEvent& PictEvent() override { return FPictEvent; }
  TSignalEvent& SeekEvent() override { return FSeekEvent; }
  TServedMutex& DataLock() override { return FDataLock; }
  void SetAudioCallbackTime(int64_t time) override { audio_callback_time = time; }
  int64_t AudioCallbackTime() const override { return audio_callback_time; }
  bool HookActive() const override;
  TRGBConvertContext& HookContext() override;
  bool CallHook(TBitmap& bitmap, int64_t pts) override;

  std::shared_ptr<TPlaySession> Session() const;
  std::shared_ptr<player::TVideoState> OpenState() const;
  void PostEvent(player::TPlayerEventKind kind);
  player::TSurfaceSettings SurfaceSettings() const;

  bool StartSDL(TPlaySession& session, TDisplaySink* display);
  void StopSDL(TPlaySession& session);
  void ApplyDriverHints() const;
  TPerFileSettings SavePerFileSettings() const;
  void RestorePerFileSettings(const TPerFileSettings& settings);
  void ResetPerFileSettings();
  void AbortOpening();
  void ReleaseEndedSessions(bool wait);
  bool StartThreads(const std::shared_ptr<TPlaySession>& session,
                    std::shared_ptr<TPlaySession> previous);
  void WaitForFirstPicture(TPlaySession& session);
  void LoadProbe(const std::string& AFileName);

  void PlayThreadBody(TPlaySession& session);
  void EventLoop(TPlaySession& session);
  void HandleEvent(TPlaySession& session, player::TVideoState& is,
                   const player::TPlayerEvent& event, player::TDrawWork& work);
  // Takes the file out of the session and closes it, as the quit event does.
  // Any thread; no lock may be held.
  void CloseSessionFile(TPlaySession& session);

  void NotifyFileOpen(player::TVideoState& is);
  void SetState(TPlayState state);
  void SetState(TPlayState state, TPlaySession& session);
  void Deliver(const TPlayNotice& notice);
  void CallHandler(const std::function<void()>& call);
  void ReportPosition(TPlaySession& session, player::TVideoState& is);
  void ActOnPlayTime(TPlaySession& session, player::TVideoState& is, int64_t pts);
  void SwitchStream(AVMediaType kind, int AIndex);

  std::string FAbout;
  mutable std::mutex FErrLock;
  std::string FLastErrMsg;
  std::atomic<int64_t> FLastPTS;
  std::atomic<int64_t> FCurrentPTS{-1};
  std::unique_ptr<TAVProbe> FAVProbe;
  TDisplaySink* FScreenHandle = nullptr;
  // Serialises the event loop, display and teardown.
  TServedMutex FDataLock;
  TSignalEvent FSeekEvent{true};
  TSignalEvent FPictEvent{true};
  std::atomic<TPlayState> FEventState{psStop};
  std::atomic<int64_t> FEventPTS{0};
  std::atomic<float> FAspectRatio{0};
  std::atomic<int> FAudioVolume{128};
  std::atomic<bool> FMute{false};
  std::atomic<int64_t> FPlayTime;
  std::atomic<TRepeatType> FRepeatType{rtStop};
  std::atomic<bool> FVerticalFlip{false};
  TAudioDriver FAudioDriver = adDefault;
  TVideoDriver FVideoDriver = vdDefault;
  std::unique_ptr<TRGBConvertContext> FRGBContext;
  std::unique_ptr<TRGBConvertContext> FHookContext;
  std::atomic<bool> FHook{false};
  std::atomic<bool> FTriggerEventInMainThread{true};
  std::atomic<TPlayState> FState{psStop};
  std::atomic<int64_t> audio_callback_time{0};
  int FOpenTimeout = 10000;
  bool FShutDown = false;

  mutable std::mutex FHandlerLock;
  THookEvent FOnHook;
  TFileOpenEvent FOnFileOpen;
  TPositionEvent FOnPosition;
  TPlayStateEvent FOnState;

  // The open file's threads and queues; earlier ones whose threads have not
  // ended yet are kept until they have. `FOpening` is the file `Open` is
  // waiting for, so that `Stop` can cut the wait short.
  mutable std::mutex FSessionLock;
  std::shared_ptr<TPlaySession> FSession;
  std::vector<std::shared_ptr<TPlaySession>> FEndedSessions;
  std::shared_ptr<player::TVideoState> FOpening;
};

// The player as the application places it.
class TFFPlayer final : public TCustomPlayer {
 public:
  using TCustomPlayer::TCustomPlayer;
  ~TFFPlayer() override { Shutdown(); }
};

}  // namespace vexmora
