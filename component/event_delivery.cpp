// How the events of the tasks reach the component's caller, in which thread,
// under which lock; and how the end of one task starts the next.
#include "component/ffmpeg_component.h"
#include "platform/main_thread.h"

namespace vexmora {

void TCustomFFmpegVCL::DoProgress(TFFmpeg& task, int fileIndex, int frameNumber, int fps, float quality,
                                  float bitRate, int64_t currentSize, int64_t currentDuration,
                                  int64_t totalDuration) {
  if (!OnProgress) return;
  std::lock_guard<std::recursive_mutex> guard(FProgressLock);
  FProgressInfo = {FFFmpegList.IndexOf(&task), fileIndex, frameNumber, fps, quality, bitRate,
                   currentSize, currentDuration, totalDuration};
  auto deliver = [this] { OnProgress(this, &FProgressInfo); };
  if (TriggerEventInMainThread)
    SyncCall(deliver);
  else
    deliver();
}

void TCustomFFmpegVCL::DoPreviewBitmap(TFFmpeg& task, const TBitmap& bitmap, int frameNumber, int64_t pts) {
  if (!OnPreviewBitmap) return;
  std::lock_guard<std::recursive_mutex> guard(FPreviewLock);
  FPreviewInfo.TaskIndex = FFFmpegList.IndexOf(&task);
  FPreviewInfo.Bitmap = const_cast<TBitmap*>(&bitmap);
  FPreviewInfo.FrameNumber = frameNumber;
  FPreviewInfo.PTS = pts;
  auto deliver = [this] { OnPreviewBitmap(this, FPreviewInfo); };
  if (TriggerEventInMainThread)
    SyncCall(deliver);
  else
    deliver();
}

// Always in the worker: the handler draws into the frame being converted.
void TCustomFFmpegVCL::DoCustomHook(TFFmpeg& task, TBitmap& bitmap, int frameNumber, int64_t pts, bool& update,
                                    bool& stopHook) {
  if (!OnCustomHook) return;
  std::lock_guard<std::recursive_mutex> guard(FHookLock);
  FHookInfo.TaskIndex = FFFmpegList.IndexOf(&task);
  FHookInfo.Bitmap = &bitmap;
  FHookInfo.FrameNumber = frameNumber;
  FHookInfo.PTS = pts;
  FHookInfo.Update = update;
  FHookInfo.StopHook = stopHook;
  OnCustomHook(this, &FHookInfo);
  update = FHookInfo.Update;
  stopHook = FHookInfo.StopHook;
}

// In thread mode each notice gets a thread of its own, so a handler never
// holds up the worker (or the main thread).
void TCustomFFmpegVCL::DeliverTerminate(const TTerminateInfo& info) {
  if (!OnTerminate) return;
  if (!FThreadMode) {
    OnTerminate(this, info);
    return;
  }
  std::lock_guard<std::mutex> guard(FDeliveryLock);
  FDeliveryThreads.emplace_back([this, copy = info] {
    try {
      OnTerminate(this, copy);
    } catch (...) {
      // A failing handler ends only its own delivery.
    }
  });
}

// The run counts as over before the notice goes out: a handler in its own
// thread may clear the tasks as soon as it hears of it.
void TCustomFFmpegVCL::RunOverNotice() {
  TTerminateInfo info;
  info.TaskIndex = -1;
  info.Finished = true;
  info.Exception = false;
  FTerminateInfo = info;
  FTerminated = true;
  DeliverTerminate(info);
}

void TCustomFFmpegVCL::DoTerminate(TFFmpeg* task) {
  std::lock_guard<std::recursive_mutex> guard(FTerminateLock);
  if (task == nullptr) {
    RunOverNotice();
    return;
  }
  TTerminateInfo info;
  info.TaskIndex = FFFmpegList.IndexOf(task);
  info.Finished = task->Finished();
  info.Exception = task->FatalException();
  info.ExceptionMsg = task->FatalMessage();
  FTerminateInfo = info;
  DeliverTerminate(info);
  ++FCompleteTasks;
  if (FPendingTasks < 1) {
    if (FCompleteTasks >= TasksCount() && !FTerminated) RunOverNotice();
  } else if (FThreadMode) {
    StartNextTask();
  }
}

}  // namespace vexmora
