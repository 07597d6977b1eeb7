/*
 * Turns the progress of playback into notices and handler calls. ReportPosition reads the clock,
 * queues position and end notices, and then lets ActOnPlayTime stop or loop the file; SetState
 * queues the other state changes. Deliver later takes each queued notice to its handler through
 * CallHandler, so a slow handler does not hold up the thread that queued it. File opening and the
 * hook bypass the queue. FHandlerLock guards the handlers and is held only while one is stored,
 * tested or copied, not while it runs.
 */
#include <cstdlib>
#include <exception>

#include "platform/main_thread.h"
#include "player/clocks.h"
#include "player/custom_player.h"
#include "player/player_core.h"
#include "player/player_session.h"

namespace vexmora {

namespace {

// Position changes smaller than this (µs) are not reported.
constexpr int64_t PositionReportStep = 10000;

bool QueuesEmpty(const player::TVideoState& is) {
  return is.videoq.nb_packets() == 0 && is.audioq.nb_packets() == 0 &&
         is.subtitleq.nb_packets() == 0;
}

}  // namespace

void TCustomPlayer::SetOnFileOpen(TFileOpenEvent handler) {
  std::lock_guard<std::mutex> guard(FHandlerLock);
  FOnFileOpen = std::move(handler);
}

void TCustomPlayer::SetOnPosition(TPositionEvent handler) {
  std::lock_guard<std::mutex> guard(FHandlerLock);
  FOnPosition = std::move(handler);
}

void TCustomPlayer::SetOnState(TPlayStateEvent handler) {
  std::lock_guard<std::mutex> guard(FHandlerLock);
  FOnState = std::move(handler);
}

void TCustomPlayer::SetOnHook(THookEvent handler) {
  std::lock_guard<std::mutex> guard(FHandlerLock);
  FOnHook = std::move(handler);
}

// ---- Notices ---------------------------------------------------------------

void TCustomPlayer::SetState(TPlayState state) {
  // Without a session the change is dropped altogether: FState keeps its value too.
  if (const auto session = Session()) SetState(state, *session);
}

void TCustomPlayer::SetState(TPlayState state, TPlaySession& session) {
  // FState changes at once, while FEventState follows only when Deliver handles the notice, so the
  // two can differ for a while.
  FState = state;
  bool assigned;
  {
    std::lock_guard<std::mutex> guard(FHandlerLock);
    assigned = static_cast<bool>(FOnState);
  }
  // The stop notice always goes: it ends the event thread.
  if (assigned || state == psStop) session.Notices->Queue(pnState, state);
}

void TCustomPlayer::CallHandler(const std::function<void()>& call) {
  // In the main thread when asked for, else in the calling thread. A failing
  // handler is logged; it must not end the thread that delivers the events.
  const auto guarded = [this, &call] {
    try {
      call();
    } catch (const std::exception& error) {
      Log(llError, std::string("Error occurs in a player event: ") + error.what());
    } catch (...) {
      Log(llError, "Error occurs in a player event: unknown exception");
    }
  };
  if (FTriggerEventInMainThread)
    SyncCall(guarded);
  else
    guarded();
}

void TCustomPlayer::Deliver(const TPlayNotice& notice) {
  if (notice.Kind == pnPosition) {
    TPositionEvent handler;
    {
      // The handler is copied under the lock and called after its release. It may therefore set a
      // new handler itself, which would deadlock if this non-recursive lock were still held. A
      // handler replaced meanwhile can still get this one call.
      std::lock_guard<std::mutex> guard(FHandlerLock);
      handler = FOnPosition;
    }
    FEventPTS = notice.Value;
    if (handler) CallHandler([&] { handler(this, notice.Value); });
  } else if (notice.Kind == pnState) {
    TPlayStateEvent handler;
    {
      std::lock_guard<std::mutex> guard(FHandlerLock);
      handler = FOnState;
    }
    const auto state = static_cast<TPlayState>(notice.Value);
    FEventState = state;
    if (handler) CallHandler([&] { handler(this, state); });
  }
}

void TCustomPlayer::NotifyFileOpen(player::TVideoState& is) {
  // Only the facts taken at opening are read here: the read thread owns the
  // container and the decoders.
  const auto notify = [this, &is] {
    TFileOpenEvent handler;
    {
      std::lock_guard<std::mutex> guard(FHandlerLock);
      handler = FOnFileOpen;
    }
    if (handler) {
      // Without a valid video stream the handler gets -1 for both frame sizes; still images are
      // reported with a duration of 0.
      const int video = is.video_stream;
      const bool hasVideo = video >= 0 && video < static_cast<int>(is.streams.size());
      const int32_t frameWidth = hasVideo ? is.streams[static_cast<size_t>(video)].Width : -1;
      const int32_t frameHeight = hasVideo ? is.streams[static_cast<size_t>(video)].Height : -1;
      handler(this, is.IsImage2 ? 0 : is.Duration, frameWidth, frameHeight, screen_width,
              screen_height);
    }
    if (FScreenHandle != nullptr && (screen_width == 0 || screen_height == 0))
      FScreenHandle->ClientSize(screen_width, screen_height);
  };
  CallHandler(notify);
}

// ---- Position --------------------------------------------------------------

void TCustomPlayer::ReportPosition(TPlaySession& session, player::TVideoState& is) {
  // Still images have no position to report, and a file that is no longer the session's open one
  // must not queue notices or trigger a loop.
  if (is.IsImage2 || session.State.get() != &is) return;
  const bool hasVideo = is.video_stream >= 0;
  // Before its first picture the video clock only counts the time spent opening.
  if (hasVideo && !is.picture_shown) return;
  const double clock = hasVideo ? player::GetVideoClock(is) : player::GetAudioClock(is);
  // Positions are in µs from the start of the file. A clock of 12.5 s with a StartTime of 1400000
  // gives 11100000.
  int64_t pts = static_cast<int64_t>(clock * 1000000.0) - is.StartTime;
  // In a file without video the sound may end before the file does. With 58 s of audio in a file
  // of 60 s, a position of 58.2 s is raised to 60 s, so that the end is still reported.
  const int64_t audioDuration = is.AudioDuration;
  if (!hasVideo && audioDuration > 0 && pts >= audioDuration && pts < is.Duration)
    pts = is.Duration;

  FCurrentPTS = pts;
  if (is.Duration > 0 && pts >= is.Duration) {
    pts = is.Duration;
    // Forgetting the last position forces a report of the exact end. After a report at 59995000,
    // an end at 60000000 is only 5000 away and would be held back by the step below. Once the end
    // itself has been stored, it is not repeated.
    if (FLastPTS != is.Duration) FLastPTS = AV_NOPTS_VALUE;
  }
  // The distance is taken without its sign, so a jump backwards after a seek is reported as well.
  const int64_t last = FLastPTS;
  if (last == AV_NOPTS_VALUE || std::llabs(last - pts) > PositionReportStep) {
    FLastPTS = pts;
    bool assigned;
    {
      std::lock_guard<std::mutex> guard(FHandlerLock);
      assigned = static_cast<bool>(FOnPosition);
    }
    if (assigned) session.Notices->Queue(pnPosition, pts);
  }

  // Everything read has been played. Reported once, again after a seek.
  if (is.read_eof && QueuesEmpty(is) && !is.IsDevice && !is.Reading &&
      !is.end_reported.exchange(true))
    SetState(psEnd, session);

  ActOnPlayTime(session, is, pts);
}

void TCustomPlayer::ActOnPlayTime(TPlaySession& session, player::TVideoState& is, int64_t pts) {
  const int64_t playTime = FPlayTime;
  // AV_NOPTS_VALUE means that no play time is set, so the file is neither stopped nor looped here.
  if (playTime == AV_NOPTS_VALUE) return;
  const int64_t startTime = is.options.start_time;
  const int64_t from = startTime != AV_NOPTS_VALUE ? startTime : 0;
  // The play time counts from the start time, not from the beginning of the file. A start of 10 s
  // and a play time of 5 s act at 15 s. Any position before that clears looping_back, which
  // readies the next loop.
  if (pts < playTime + from) {
    is.looping_back = false;
    return;
  }
  switch (FRepeatType.load()) {
    case rtStop:
      session.Events->Push({player::evQuit, {}});
      break;
    case rtLoop: {
      // Once: the position stays past the end until a picture from the start
      // is shown.
      if (is.looping_back) break;
      is.looping_back = true;
      // The seek takes container time, so the container's start time is added back: 10 s in a file
      // that starts at 1.4 s becomes 11400000.
      int64_t target = from;
      if (is.ContainerStartTime != AV_NOPTS_VALUE) target += is.ContainerStartTime;
      // Unlike RequestSeek, this leaves show_wanted alone, so a loop does not ask for a picture
      // while paused.
      player::StreamSeek(is, target, from <= 0 ? 1 : 0, 0);
      break;
    }
    case rtNone:
      break;
  }
}

// ---- Hook ------------------------------------------------------------------

bool TCustomPlayer::HookActive() const {
  if (!FHook) return false;
  std::lock_guard<std::mutex> guard(FHandlerLock);
  return static_cast<bool>(FOnHook);
}

TRGBConvertContext& TCustomPlayer::HookContext() {
  if (!FHookContext) FHookContext = std::make_unique<TRGBConvertContext>();
  return *FHookContext;
}

// Runs the handler in the calling thread, whatever FTriggerEventInMainThread says. The result is
// also false when the handler was removed after HookActive had returned true.
bool TCustomPlayer::CallHook(TBitmap& bitmap, int64_t pts) {
  THookEvent handler;
  {
    std::lock_guard<std::mutex> guard(FHandlerLock);
    handler = FOnHook;
  }
  if (!handler) return false;
  try {
    handler(this, bitmap, pts);
    return true;
  } catch (const std::exception& error) {
    Log(llError, std::string("Error occurs OnHook: ") + error.what());
  } catch (...) {
    Log(llError, "Error occurs OnHook: unknown exception");
  }
  return false;
}

}  // namespace vexmora
