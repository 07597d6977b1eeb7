#include <cstdlib>
#include <exception>

#include "platform/main_thread.h"
#include "player/clocks.h"
#include "player/custom_player.h"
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
  if (const auto session = Session()) SetState(state, *session);
}

void TCustomPlayer::SetState(TPlayState state, TPlaySession& session) {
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
  const auto notify = [this, &is] {
    TFileOpenEvent handler;
    {
      std::lock_guard<std::mutex> guard(FHandlerLock);
      handler = FOnFileOpen;
    }
    if (handler) {
      const int32_t frameWidth = is.video_dec ? is.video_dec->width : -1;
      const int32_t frameHeight = is.video_dec ? is.video_dec->height : -1;
      handler(this, is.IsImage2 ? 0 : is.Duration, frameWidth, frameHeight, screen_width,
              screen_height);
    }
    if (FScreenHandle != nullptr && (screen_width == 0 || screen_height == 0))
      FScreenHandle->ClientSize(screen_width, screen_height);
  };
  CallHandler(notify);
}

// ---- Position --------------------------------------------------------------

void TCustomPlayer::AfterRefresh(player::TVideoState& is) {
  const auto session = Session();
  if (session && session->State.get() == &is) ReportPosition(is);
}

void TCustomPlayer::ReportPosition(player::TVideoState& is) {
  if (is.IsImage2) return;
  const double clock = is.video_st != nullptr ? player::GetVideoClock(is) : player::GetAudioClock(is);
  int64_t pts = static_cast<int64_t>(clock * 1000000.0) - is.StartTime;
  const int64_t audioDuration = is.AudioDuration;
  if (is.video_st == nullptr && audioDuration > 0 && pts >= audioDuration && pts < is.Duration)
    pts = is.Duration;

  FCurrentPTS = pts;
  if (is.Duration > 0 && pts >= is.Duration) {
    pts = is.Duration;
    if (FLastPTS != is.Duration) FLastPTS = AV_NOPTS_VALUE;
  }
  const int64_t last = FLastPTS;
  if (last == AV_NOPTS_VALUE || std::llabs(last - pts) > PositionReportStep) {
    FLastPTS = pts;
    bool assigned;
    {
      std::lock_guard<std::mutex> guard(FHandlerLock);
      assigned = static_cast<bool>(FOnPosition);
    }
    if (const auto session = Session(); assigned && session) session->Notices->Queue(pnPosition, pts);
  }

  // Everything read has been played. Reported once until the state changes.
  if (QueuesEmpty(is) && !is.IsDevice && !is.Reading && FState != psEnd) SetState(psEnd);

  const int64_t playTime = FPlayTime;
  if (playTime == AV_NOPTS_VALUE) return;
  const int64_t from = start_time != AV_NOPTS_VALUE ? start_time : 0;
  if (pts < playTime + from) return;
  switch (FRepeatType.load()) {
    case rtStop:
      Stop(false);
      break;
    case rtLoop:
      Seek(from);
      break;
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

void TCustomPlayer::DetachProbe() {
  std::lock_guard<std::mutex> guard(FProbeLock);
  if (FAVProbe) FAVProbe->CloseFile();
}

}  // namespace vexmora
