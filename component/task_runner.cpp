/*
 * Runs a list of conversion tasks: builds each from an input and its options, attaches outputs,
 * starts the tasks one after another or on worker threads, and stops or removes them. Option texts
 * are first parsed into records, and both forms then take the same path, in which settings are
 * applied to the task before its file is opened. Calls that edit the list are refused during a
 * run. Start, StartNextTask, Stop and StopTask change the run's counters and task sets under
 * FTerminateLock. A failed open leaves its reason in FLastErrMsg.
 */
#include "component/task_runner.h"

#include <stdexcept>

#include "component/ext_options.h"
#include "component/option_translation.h"
#include "engine/codec_threads.h"
#include "engine/ffmpeg_exception.h"
#include "medialib/loader.h"

namespace vexmora {

namespace {

// A decimal int64, or "no value" when the text is not one.
int64_t TimeOrNone(const std::string& text) {
  try {
    size_t used = 0;
    const int64_t value = std::stoll(text, &used);
    // stoll stops at the first character that is no digit, so "12x" parses as 12 with used = 2 of
    // 3 characters and is turned down; text without a number or beyond 64 bits throws and ends in
    // the catch.
    return used == text.size() ? value : AV_NOPTS_VALUE;
  } catch (const std::exception&) {
    return AV_NOPTS_VALUE;
  }
}

void AppendExtLine(std::string& text, const TExtOption& option) {
  text += option.Name + "=" + option.Value + "\n";
}

// An input record from ext-options text: "TimeStart" is a field, the rest
// stays options.
TInputOptions InputOptionsFromText(const std::string& text) {
  TInputOptions options;
  InitInputOptions(options);
  for (const TExtOption& option : ParseExtOptions(text)) {
    if (option.Name == "timestart")
      options.TimeStart = TimeOrNone(option.Value);
    else
      AppendExtLine(options.ExtOptions, option);
  }
  return options;
}

}  // namespace

TCustomFFmpegVCL::TCustomFFmpegVCL() = default;

TCustomFFmpegVCL::~TCustomFFmpegVCL() {
  // Let deliveries in progress finish before the tasks go.
  { std::lock_guard<std::recursive_mutex> guard(FHookLock); }
  { std::lock_guard<std::recursive_mutex> guard(FPreviewLock); }
  { std::lock_guard<std::recursive_mutex> guard(FProgressLock); }
  { std::lock_guard<std::recursive_mutex> guard(FTerminateLock); }
  DropAllPreviews();
  FFFmpegList.Clear();
  FNotices.WaitIdle();
}

void TCustomFFmpegVCL::CheckWorking(const char* operation) const {
  if (FWorking) throw FFmpegException(std::string("Cannot ") + operation + " while working.");
}

std::unique_ptr<TFFmpeg> TCustomFFmpegVCL::NewTask() {
  auto task = std::make_unique<TFFmpeg>();
  task->ResetTask();
  task->SetVerbose(Verbose);
  TPostHooks hooks;
  if (FPreview) hooks.Include(phPreview);
  if (FPreviewBitmap) hooks.Include(phBitmap);
  task->SetPostHooks(hooks);
  task->FOnPreviewFrame = [this](TFFmpeg& t, const TBitmap& bitmap, int frameNumber, int64_t pts, TPostHook kind) {
    OnPreviewFrame(t, bitmap, frameNumber, pts, kind);
  };
  return task;
}

// The casts hold because only TFFmpeg tasks are bound here. The handlers capture this component,
// so it must outlive the tasks. BuildTask binds them after the input has opened, so a task that
// fails to open calls neither.
void TCustomFFmpegVCL::BindTaskEvents(TFFmpeg& task) {
  task.FOnProgress = [this](TCustomFFmpeg* sender, int fileIndex, int frameNumber, int fps, float quality,
                            float bitRate, int64_t size, int64_t duration, int64_t total) {
    DoProgress(static_cast<TFFmpeg&>(*sender), fileIndex, frameNumber, fps, quality, bitRate, size, duration,
               total);
  };
  task.FOnTerminate = [this](TCustomFFmpeg* sender) { DoTerminate(static_cast<TFFmpeg*>(sender)); };
}

// The slot must be the task's current input count, because the file just added is fetched by it
// afterwards. An empty FileName is filled into the caller's own record, while the file opened is
// the one named by the argument. Exceptions pass through to the caller, which turns them into
// FLastErrMsg.
bool TCustomFFmpegVCL::OpenInput(TFFmpeg& task, int slot, const std::string& fileName, PInputOptions options,
                                 bool codecPass) {
  if (options != nullptr) {
    if (options->FileName.empty()) options->FileName = fileName;
    task.SetInputOptions(slot, *options);
    ApplyInputOptions(task, *options, codecPass);
  } else {
    task.ResetInputOptions(slot);
  }
  if (!task.AddInputFile(fileName)) {
    FLastErrMsg = task.LastErrMsg();
    return false;
  }
  task.InputProbe(slot).SetFileHandle(task.InputFile(slot));
  return true;
}

// The task is added to the list only when its input has opened; until then the local pointer owns
// it, so a failure or exception discards it and leaves the list as it was.
int TCustomFFmpegVCL::BuildTask(const std::string& fileName, PInputOptions options, bool codecPass) {
  try {
    std::unique_ptr<TFFmpeg> task = NewTask();
    if (!OpenInput(*task, 0, fileName, options, codecPass)) return -1;
    BindTaskEvents(*task);
    return FFFmpegList.Add(std::move(task));
  } catch (const std::exception& error) {
    FLastErrMsg = error.what();
    return -1;
  }
}

int TCustomFFmpegVCL::AddTask(const std::string& AFileName, PInputOptions AOptions) {
  CheckWorking("AddTask");
  return BuildTask(AFileName, AOptions, true);
}

int TCustomFFmpegVCL::AddTask(const std::string& AFileName, const std::string& AExtOptions) {
  TInputOptions options = InputOptionsFromText(AExtOptions);
  return AddTask(AFileName, &options);
}

int TCustomFFmpegVCL::InsertInputFile(int AIndex, const std::string& AFileName, PInputOptions AOptions) {
  CheckWorking("AddTask");
  if (AIndex < 0 || AIndex > TasksCount())
    throw std::out_of_range("List index out of bounds (" + std::to_string(AIndex) + ")");
  const int index = BuildTask(AFileName, AOptions, false);
  if (index < 0) return -1;
  // BuildTask appended it; move it to its place.
  for (int i = index; i > AIndex; --i) FFFmpegList.Exchange(i, i - 1);
  return AIndex;
}

bool TCustomFFmpegVCL::AddInputFile(int ATaskIndex, const std::string& AFileName, PInputOptions AOptions) {
  CheckWorking("AddInputFile");
  TFFmpeg& task = FFFmpegList.Items(ATaskIndex);
  if (task.nb_input_files() >= MAX_FILES) {
    FLastErrMsg = "max input files " + std::to_string(MAX_FILES) + " reached";
    return false;
  }
  const int slot = task.nb_input_files();
  try {
    if (OpenInput(task, slot, AFileName, AOptions, true)) return true;
  } catch (const std::exception& error) {
    FLastErrMsg = error.what();
  }
  // Unlike in BuildTask, a failure here leaves the task in the list, so the record stored for the
  // unused slot is cleared.
  task.ResetInputOptions(slot);
  return false;
}

bool TCustomFFmpegVCL::AddInputFile(int ATaskIndex, const std::string& AFileName, const std::string& AExtOptions) {
  TInputOptions options = InputOptionsFromText(AExtOptions);
  return AddInputFile(ATaskIndex, AFileName, &options);
}

bool TCustomFFmpegVCL::SetOutputFile(int ATaskIndex, const std::string& AFileName, POutputOptions AOptions) {
  CheckWorking("SetOutputFile");
  TFFmpeg& task = FFFmpegList.Items(ATaskIndex);
  if (task.nb_output_files() >= MAX_FILES) {
    FLastErrMsg = "max output files " + std::to_string(MAX_FILES) + " reached";
    return false;
  }
  const int slot = task.nb_output_files();
  try {
    bool join = false;
    if (AOptions != nullptr) {
      if (AOptions->FileName.empty()) AOptions->FileName = AFileName;
      task.SetOutputOptions(slot, *AOptions);
      ApplyOutputOptions(task, *AOptions);
      // The hook belongs to the task, not to one output: a later call with a record clears or
      // replaces it, and a call without a record leaves it as it was.
      task.FOnCustomHook = nullptr;
      if (AOptions->CustomHook)
        task.FOnCustomHook = [this](TFFmpeg& t, TBitmap& bitmap, int frame, int64_t pts, bool& update, bool& stop) {
          DoCustomHook(t, bitmap, frame, pts, update, stop);
        };
      join = AOptions->Join;
    } else {
      task.ResetOutputOptions(slot);
    }
    if (task.AddOutputFile(AFileName, join) < 0) {
      FLastErrMsg = task.LastErrMsg();
      task.ResetOutputOptions(slot);
      return false;
    }
    // New-stream options need the output to exist, so they wait until AddOutputFile has succeeded.
    if (AOptions != nullptr) ApplyExtOptions(task, AOptions->ExtOptions, ocNewStream);
    return true;
  } catch (const std::exception& error) {
    FLastErrMsg = error.what();
    task.ResetOutputOptions(slot);
    return false;
  }
}

bool TCustomFFmpegVCL::SetOutputFile(int ATaskIndex, const std::string& AFileName, const std::string& AExtOptions) {
  TOutputOptions options;
  InitOutputOptions(options);
  // The hook, join and maxrecordingtime names count by being there; their values are not read. A
  // time that does not parse becomes no time, and what is not matched here goes on as option text.
  for (const TExtOption& option : ParseExtOptions(AExtOptions)) {
    if (option.Name == "hook" || option.Name == "customhook")
      options.CustomHook = true;
    else if (option.Name == "join")
      options.Join = true;
    else if (option.Name == "timestart")
      options.TimeStart = TimeOrNone(option.Value);
    else if (option.Name == "timelength")
      options.TimeLength = TimeOrNone(option.Value);
    else if (option.Name == "maxrecordingtime")
      options.UseMaxRecordingTime = true;
    else
      AppendExtLine(options.ExtOptions, option);
  }
  return SetOutputFile(ATaskIndex, AFileName, &options);
}

void TCustomFFmpegVCL::ClearTasks() {
  if (FWorking && !FTerminated) throw FFmpegException("Cannot ClearTasks while working.");
  DropAllPreviews();
  FFFmpegList.Clear();
  FPreviewDelivery.Open();
  FNotices.WaitIdle();
  FLastErrMsg.clear();
  FCompleteTasks = 0;
  FCurrentTask = -1;
  FPendingTasks = 0;
  FStartedTasks.clear();
  FStoppedBeforeStart.clear();
  FTerminated = false;
  FThreadMode = false;
  FWorking = false;
}

void TCustomFFmpegVCL::Exchange(int ATaskIndex1, int ATaskIndex2) {
  CheckWorking("Exchange");
  FFFmpegList.Exchange(ATaskIndex1, ATaskIndex2);
}

void TCustomFFmpegVCL::RemoveTask(int ATaskIndex) {
  CheckWorking("RemoveTask");
  const TFFmpeg& task = FFFmpegList.Items(ATaskIndex);
  // Both stores are keyed by the task's address, so their entries go before Delete; a later task
  // placed at the same address could otherwise pick up an old preview.
  FPreviewDelivery.Forget(task);
  FPreviewers.erase(&task);
  FFFmpegList.Delete(ATaskIndex);
}

void TCustomFFmpegVCL::Start(int AThreadCount) {
  CheckWorking("StartTask");
  {
    std::lock_guard<std::recursive_mutex> guard(FTerminateLock);
    FCompleteTasks = 0;
    FCurrentTask = 0;
    FPendingTasks = TasksCount();
    FStartedTasks.clear();
    FStoppedBeforeStart.clear();
    FTerminated = false;
    FThreadMode = AThreadCount > 0;
    FTasksAtOnce = FThreadMode ? AThreadCount : 1;
    FWorking = true;
  }
  int remaining = AThreadCount;
  // Without threads each call runs one task to its end, and the loop goes on until none is
  // pending. With threads it only launches: for 5 tasks and an AThreadCount of 2 it starts two
  // workers and breaks off.
  while (FPendingTasks > 0) {
    StartNextTask();
    if (FThreadMode && --remaining <= 0) break;
  }
}

// A task stopped before its turn is passed over: it has reported its end
// already. In thread mode the worker is started under the lock, so StopTask
// never sees a task that is taken but not yet running.
void TCustomFFmpegVCL::StartNextTask() {
  std::unique_lock<std::recursive_mutex> guard(FTerminateLock);
  TFFmpeg* task = nullptr;
  int runningTogether = 1;
  while (task == nullptr) {
    if (FPendingTasks <= 0) return;
    // The tasks still running plus this one and those about to start with
    // it, up to the run's number of tasks at once.
    const int stillRunning = std::max(0, FCurrentTask - FCompleteTasks);
    // FPendingTasks still includes this task. With 5 tasks taken, 3 complete, 1 pending and a
    // limit of 4, that is 2 + 1 = 3 sharing the processors.
    runningTogether = std::clamp(stillRunning + FPendingTasks, 1, FTasksAtOnce);
    --FPendingTasks;
    task = &FFFmpegList.Items(FCurrentTask);
    ++FCurrentTask;
    if (FStoppedBeforeStart.contains(task)) task = nullptr;
  }
  FStartedTasks.insert(task);
  task->ReportInterval = static_cast<int64_t>(FProgressInterval) * 1000;
  task->GrantedCodecThreads = CodecThreadShare(Processors, runningTogether + std::max(0, TasksAlongside));
  // Holding the lock through a whole conversion would keep Stop and StopTask in other threads
  // waiting until it ended.
  if (!FThreadMode) guard.unlock();  // the task runs to its end right here
  task->StartConvert(FThreadMode, ThreadPriority);
}

void TCustomFFmpegVCL::ShareFreedProcessors(int tasksAlongside) {
  // OfferShares reads the run's state without locking, so the lock is taken here first.
  std::lock_guard<std::recursive_mutex> guard(FTerminateLock);
  OfferShares(tasksAlongside, nullptr);
}

// A task still waiting for a thread takes the freed one instead. The task
// whose end is being reported runs no more, though it may not say so yet.
void TCustomFFmpegVCL::OfferShares(int tasksAlongside, const TFFmpeg* ended) {
  if (!FWorking || FPendingTasks > 0) return;
  std::vector<TFFmpeg*> running;
  for (int index = 0; index < TasksCount(); ++index) {
    TFFmpeg& task = FFFmpegList.Items(index);
    if (&task != ended && FStartedTasks.contains(&task) && task.Converting()) running.push_back(&task);
  }
  const int share = CodecThreadShare(Processors, static_cast<int>(running.size()) + std::max(0, tasksAlongside));
  for (TFFmpeg* task : running) task->OfferCodecThreads(share);
}

void TCustomFFmpegVCL::Stop(bool AWaitFor) {
  {
    std::lock_guard<std::recursive_mutex> guard(FTerminateLock);
    // Zeroed before StopAll, so no waiting task is started in place of one being stopped. The lock
    // is let go before the wait, as a thread entering StartNextTask needs it.
    FPendingTasks = 0;
  }
  FFFmpegList.StopAll(AWaitFor);
}

void TCustomFFmpegVCL::StopTask(int ATaskIndex, bool AWaitFor) {
  TFFmpeg& task = FFFmpegList.Items(ATaskIndex);
  {
    std::lock_guard<std::recursive_mutex> guard(FTerminateLock);
    // Only a task whose turn has not come is marked, and StartNextTask then passes it over.
    // Outside a run nothing is marked, and Start empties the set in any case.
    if (FWorking && !FStartedTasks.contains(&task)) FStoppedBeforeStart.insert(&task);
  }
  task.Cancel(AWaitFor);
}

bool TCustomFFmpegVCL::LoadAVLib(const std::string& APath) {
  auto& loader = TFFmpegLoader::Instance();
  loader.SetLibraryPath(APath);
  if (loader.Load(ConverterLibraries)) return true;
  FLastErrMsg = loader.LastErrMsg();
  return false;
}

bool TCustomFFmpegVCL::AVLibLoaded() const { return TFFmpegLoader::Instance().Loaded(ConverterLibraries); }

void TCustomFFmpegVCL::UnloadAVLib() { TFFmpegLoader::Instance().Unload(ConverterLibraries); }

void TCustomFFmpegVCL::SetPreview(bool AValue) {
  // Tasks already in the list are switched here; the stored flag is for those NewTask makes later.
  FFFmpegList.SetPostHook(phPreview, AValue);
  FPreview = AValue;
  if (!AValue) FPreviewers.clear();  // every tab goes at once
}

void TCustomFFmpegVCL::SetPreviewBitmap(bool AValue) {
  FFFmpegList.SetPostHook(phBitmap, AValue);
  FPreviewBitmap = AValue;
}

}  // namespace vexmora
