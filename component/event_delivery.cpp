// How the events of the tasks reach the component's caller, in which thread,
// under which lock; and how the end of one task starts the next.
#include "component/task_runner.h"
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

// In the worker: the preview-picture event goes out in the worker when the
// caller wants it there; everything else is handed to the main thread.
void TCustomFFmpegVCL::OnPreviewFrame(TFFmpeg& task, const TBitmap& bitmap, int frameNumber, int64_t pts,
                                      TPostHook kind) {
  if (kind == phBitmap && !OnPreviewBitmap) return;
  if (kind == phBitmap && !TriggerEventInMainThread) {
    DoPreviewBitmap(task, bitmap, frameNumber, pts);
  } else if (TMainThreadDispatcher::Instance().IsMainThread()) {
    ShowPreview(task, bitmap, frameNumber, pts, kind);  // a run without threads
  } else {
    FPreviewDelivery.Offer(task, bitmap, frameNumber, pts, kind);
  }
}

// Main thread. A kind switched off since the picture was taken shows nothing.
void TCustomFFmpegVCL::ShowPreview(TFFmpeg& task, const TBitmap& bitmap, int frameNumber, int64_t pts,
                                   TPostHook kind) {
  if (!task.PostHooks().Contains(kind)) return;
  if (kind == phBitmap) {
    DoPreviewBitmap(task, bitmap, frameNumber, pts);
    return;
  }
  std::unique_ptr<TPreviewer>& previewer = FPreviewers[&task];
  if (!previewer && PreviewerFactory) previewer = PreviewerFactory(task);
  if (previewer && previewer->ShowFrame(bitmap, frameNumber, pts)) return;
  // The tab was closed (or none can be made): no more pictures for it.
  FPreviewers.erase(&task);
  TPostHooks hooks = task.PostHooks();
  hooks.Exclude(phPreview);
  task.SetPostHooks(hooks);
}

void TCustomFFmpegVCL::EndPreview(TFFmpeg& task) { FPreviewers.erase(&task); }

void TCustomFFmpegVCL::DropAllPreviews() {
  FPreviewDelivery.Close();
  FPreviewers.clear();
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

// In thread mode the notices go out in the component's delivery worker, one
// after another in the order the tasks ended, so a handler never holds up a
// task's worker (or the main thread). When the system gives no thread for it
// the notice goes out from the calling thread: it is never lost.
void TCustomFFmpegVCL::DeliverTerminate(const TTerminateInfo& info) {
  if (!OnTerminate) return;
  auto deliver = [this, copy = info] {
    try {
      OnTerminate(this, copy);
    } catch (...) {
      // A failing handler ends only its own delivery.
    }
  };
  if (FThreadMode && FNotices.Post(deliver)) return;
  deliver();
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
  if (TMainThreadDispatcher::Instance().IsMainThread())
    EndPreview(*task);
  else
    FPreviewDelivery.Ended(*task);
  TTerminateInfo info;
  info.TaskIndex = FFFmpegList.IndexOf(task);
  info.Finished = task->Finished();
  info.Exception = task->FatalException();
  info.ExceptionMsg = task->FatalMessage();
  FTerminateInfo = info;
  DeliverTerminate(info);
  ++FCompleteTasks;
  // Only a task that held a thread hands it on, to the next task or, when
  // none waits, as processors to those still running; one stopped before
  // its turn frees nothing.
  if (FThreadMode && FStartedTasks.contains(task)) {
    if (FPendingTasks > 0)
      StartNextTask();
    else
      OfferShares(TasksAlongside, task);
  }
  if (FPendingTasks < 1 && FCompleteTasks >= TasksCount() && !FTerminated) RunOverNotice();
}

}  // namespace vexmora
