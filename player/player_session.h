#pragma once

#include <atomic>
#include <memory>

#include "player/custom_player.h"
#include "player/event_loop_queue.h"
#include "player/play_notices.h"
#include "player/shown_picture.h"
#include "platform/waits.h"
#include "platform/worker_thread.h"
#include "player/video_state.h"

namespace vexmora {

// One open file with the threads that play it and report on it.
struct TCustomPlayer::TPlaySession {
  // The open file; null once closed. Written under the data lock and the
  // session lock, read under either. Whoever takes it out closes it.
  std::shared_ptr<player::TVideoState> State;
  std::shared_ptr<player::TPlayerEventQueue> Events = std::make_shared<player::TPlayerEventQueue>();
  std::shared_ptr<TPlayEvent> Notices = std::make_shared<TPlayEvent>();
  // Where the pictures go; drawn on by the event loop only.
  TDisplaySink* Sink = nullptr;
  // The picture on screen.
  player::TShownPicture Shown;
  // Set once a picture (or waveform) has reached the display.
  std::atomic<bool> PictureShown{false};
  // The caller asked for the file to be stopped (caller's thread only).
  bool StopRequested = false;
  // Set when the play thread has ended.
  TSignalEvent StopEvent{false};
  std::atomic<bool> SDLStarted{false};
  TWorkerThread PlayThread;
  TEventThread EventThread;

  bool Ended() const {
    return (!PlayThread.Started() || PlayThread.Finished()) &&
           (!EventThread.Started() || EventThread.Finished());
  }
};

// The per-file settings that stopping resets.
struct TCustomPlayer::TPerFileSettings {
  bool step = false;
  int wanted_audio_stream = 0;
  int wanted_video_stream = 0;
  int wanted_subtitle_stream = -1;
  int64_t start_time = 0;
  int64_t PlayTime = 0;
  TRepeatType RepeatType = rtStop;
  bool VerticalFlip = false;
};

}  // namespace vexmora
