#pragma once

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "component/ffmpeg_list.h"
#include "component/option_records.h"
#include "component/preview_delivery.h"
#include "platform/worker_thread.h"

namespace vexmora {

class TCustomFFmpegVCL;

using TProgressEventHandler = std::function<void(TCustomFFmpegVCL* Sender, PProgressInfo AProgressInfo)>;
using TPreviewBitmapEvent = std::function<void(TCustomFFmpegVCL* Sender, const TPreviewInfo& APreviewInfo)>;
using TCustomHookEvent = std::function<void(TCustomFFmpegVCL* Sender, PHookInfo AHookInfo)>;
using TTerminateEvent = std::function<void(TCustomFFmpegVCL* Sender, const TTerminateInfo& ATerminateInfo)>;

// The conversion component: a list of tasks built from option records, run
// one after another or several at once, with progress, preview, frame-hook
// and termination events.
class TCustomFFmpegVCL {
 public:
  TCustomFFmpegVCL();
  virtual ~TCustomFFmpegVCL();
  TCustomFFmpegVCL(const TCustomFFmpegVCL&) = delete;
  TCustomFFmpegVCL& operator=(const TCustomFFmpegVCL&) = delete;

  // Task building; -1 or false with the reason in LastErrMsg().
  int AddTask(const std::string& AFileName, PInputOptions AOptions);
  int AddTask(const std::string& AFileName, const std::string& AExtOptions);
  int InsertInputFile(int AIndex, const std::string& AFileName, PInputOptions AOptions);
  bool AddInputFile(int ATaskIndex, const std::string& AFileName, PInputOptions AOptions);
  bool AddInputFile(int ATaskIndex, const std::string& AFileName, const std::string& AExtOptions);
  bool SetOutputFile(int ATaskIndex, const std::string& AFileName, POutputOptions AOptions);
  bool SetOutputFile(int ATaskIndex, const std::string& AFileName, const std::string& AExtOptions);

  // Task list.
  void ClearTasks();
  void Exchange(int ATaskIndex1, int ATaskIndex2);
  void RemoveTask(int ATaskIndex);
  TFFmpeg& GetTask(int ATaskIndex) const { return FFFmpegList.Items(ATaskIndex); }
  int TasksCount() const { return FFFmpegList.Count(); }

  // Running.
  void Start(int AThreadCount);
  void Pause() { FFFmpegList.PauseAll(); }
  void Resume() { FFFmpegList.ResumeAll(); }
  void Stop(bool AWaitFor);
  // Stops one task of a run, waiting for it when `AWaitFor`: a running task
  // is asked to stop; a task that has not started never will, and reports
  // its end at once without starting another in its place.
  void StopTask(int ATaskIndex, bool AWaitFor);
  // Tasks beside the running ones have ended and none waits for a thread:
  // the running tasks are offered their share of the processors among
  // themselves and `tasksAlongside` tasks of other components.
  void ShareFreedProcessors(int tasksAlongside);

  // Media libraries.
  bool LoadAVLib(const std::string& APath);
  bool AVLibLoaded() const;
  void UnloadAVLib();

  // Settings.
  const std::string& LastErrMsg() const { return FLastErrMsg; }
  static const char* Version() { return "3.1"; }
  TAVProbe& AVProbe() { return FAVProbe; }
  bool Preview() const { return FPreview; }
  void SetPreview(bool AValue);
  bool PreviewBitmap() const { return FPreviewBitmap; }
  void SetPreviewBitmap(bool AValue);
  int ProgressInterval() const { return FProgressInterval; }
  void SetProgressInterval(int AValue) { FProgressInterval = AValue <= 100 ? 100 : AValue; }
  TThreadPriority ThreadPriority = tpNormal;
  // Processors that the codecs of the running tasks share.
  int Processors = ProcessorCount();
  // Tasks of other components that run beside this one's and share the
  // processors with them (set before Start).
  int TasksAlongside = 0;
  bool TriggerEventInMainThread = true;
  int Verbose = 1;
  void* UserData = nullptr;
  std::string About;
  // Makes the preview tab of a task for phPreview (the GUI sets it); called
  // in the main thread with the task's first preview picture.
  TPreviewerFactory PreviewerFactory;

  bool Working() const { return FWorking; }
  bool RunOver() const { return FTerminated; }

  TCustomHookEvent OnCustomHook;
  TPreviewBitmapEvent OnPreviewBitmap;
  TProgressEventHandler OnProgress;
  TTerminateEvent OnTerminate;

 protected:
  // Engine callbacks, bound to every task.
  virtual void DoCustomHook(TFFmpeg& task, TBitmap& bitmap, int frameNumber, int64_t pts, bool& update,
                            bool& stopHook);
  // The preview-picture event: in the main thread when TriggerEventInMainThread
  // (handed over without the worker waiting), else in the worker.
  virtual void DoPreviewBitmap(TFFmpeg& task, const TBitmap& bitmap, int frameNumber, int64_t pts);
  virtual void DoProgress(TFFmpeg& task, int fileIndex, int frameNumber, int fps, float quality,
                          float bitRate, int64_t currentSize, int64_t currentDuration, int64_t totalDuration);
  virtual void DoTerminate(TFFmpeg* task);

 private:
  void CheckWorking(const char* operation) const;
  std::unique_ptr<TFFmpeg> NewTask();
  int BuildTask(const std::string& fileName, PInputOptions options, bool codecPass);
  bool OpenInput(TFFmpeg& task, int slot, const std::string& fileName, PInputOptions options, bool codecPass);
  void BindTaskEvents(TFFmpeg& task);
  void StartNextTask();
  void OfferShares(int tasksAlongside, const TFFmpeg* ended);
  void DeliverTerminate(const TTerminateInfo& info);
  void RunOverNotice();
  void OnPreviewFrame(TFFmpeg& task, const TBitmap& bitmap, int frameNumber, int64_t pts, TPostHook kind);
  void ShowPreview(TFFmpeg& task, const TBitmap& bitmap, int frameNumber, int64_t pts, TPostHook kind);
  void EndPreview(TFFmpeg& task);
  void DropAllPreviews();

  std::string FLastErrMsg;
  bool FPreview = false;
  bool FPreviewBitmap = false;
  int FProgressInterval = 500;

  THookInfo FHookInfo;
  TProgressInfo FProgressInfo;
  TTerminateInfo FTerminateInfo;
  TPreviewInfo FPreviewInfo;
  std::recursive_mutex FHookLock, FPreviewLock, FProgressLock, FTerminateLock;

  TAVProbe FAVProbe;
  TFFmpegList FFFmpegList;
  int FCompleteTasks = 0;
  int FCurrentTask = -1;
  int FPendingTasks = 0;
  // Tasks of the current run that took a thread, and those stopped before
  // they started (under FTerminateLock).
  std::set<const TFFmpeg*> FStartedTasks;
  std::set<const TFFmpeg*> FStoppedBeforeStart;
  int FTasksAtOnce = 1;  // of the current run
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FThreadMode{false};
  std::atomic<bool> FWorking{false};

  // Delivers the terminate notices of thread mode, in order.
  TSerialWorker FNotices;

  // The preview tabs of the tasks (main thread only), and the hand-over of
  // preview pictures; declared last, so it goes first.
  std::map<const TFFmpeg*, std::unique_ptr<TPreviewer>> FPreviewers;
  TPreviewDelivery FPreviewDelivery{
      [this](TFFmpeg& task, const TBitmap& bitmap, int frameNumber, int64_t pts, TPostHook kind) {
        ShowPreview(task, bitmap, frameNumber, pts, kind);
      },
      [this](TFFmpeg& task) { EndPreview(task); }};
};

using TFFmpegVCL = TCustomFFmpegVCL;

}  // namespace vexmora
