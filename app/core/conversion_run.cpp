// Conversion runs: the lanes that make and run one task after another, their
// progress and termination events, pause, resume, stop, and the steps after
// a run (rebuild, notice, action).
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <utility>

#include "app/core/app_core.h"
#include "app/core/lane_shares.h"
#include "app/core/list_formats.h"
#include "app/core/run_outcomes.h"
#include "component/overlay_drawing.h"
#include "platform/text_utils.h"
#include "profiles/language_texts.h"

namespace vexmora {

namespace fs = std::filesystem;

namespace {

int64_t CounterValue(const std::string& text) {
  int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

// A lane's component runs one task at a time; its events name the lane, and
// the lane knows the row.
TFFmpegVCL& TAppCore::MakeLaneComponent(int lane) {
  auto made = std::make_unique<TLane>();
  made->Component = std::make_unique<TFFmpegVCL>();
  TFFmpegVCL& component = *made->Component;
  component.SetProgressInterval(FProgressInterval);
  component.SetPreview(FRealtimePreview);
  component.SetPreviewBitmap(static_cast<bool>(FOnPreviewPicture));
  component.OnCustomHook = OverlayHookHandler();
  component.OnProgress = [this, lane](TCustomFFmpegVCL*, PProgressInfo info) { OnLaneProgress(lane, *info); };
  // Notices come in delivery threads of their own; they are handled in the
  // main thread, one at a time, in the order they arrive.
  component.OnTerminate = [this, lane, alive = std::weak_ptr<int>(FAlive)](TCustomFFmpegVCL*,
                                                                          const TTerminateInfo& info) {
    FLoop.Post([this, lane, alive, info] {
      if (alive.lock()) OnLaneTerminate(lane, info);
    });
  };
  component.PreviewerFactory = [this, lane](TFFmpeg&) {
    const int row = FLanes[static_cast<std::size_t>(lane)]->Row;
    return PreviewerFactory && row >= 0 ? PreviewerFactory(row) : std::unique_ptr<TPreviewer>();
  };
  component.OnPreviewBitmap = [this, lane](TCustomFFmpegVCL*, const TPreviewInfo& info) {
    const int row = FLanes[static_cast<std::size_t>(lane)]->Row;
    if (FOnPreviewPicture && row >= 0) FOnPreviewPicture(row, info);
  };
  FLanes.push_back(std::move(made));
  return component;
}

void TAppCore::SetPreviewPictures(std::function<void(int row, const TPreviewInfo& info)> onPicture) {
  FOnPreviewPicture = std::move(onPicture);
  for (const auto& lane : FLanes) lane->Component->SetPreviewBitmap(static_cast<bool>(FOnPreviewPicture));
}

void TAppCore::SetRealtimePreview(bool on) {
  FRealtimePreview = on;
  for (const auto& lane : FLanes) lane->Component->SetPreview(on);
}

void TAppCore::SetProgressInterval(int milliseconds) {
  FProgressInterval = milliseconds;
  for (const auto& lane : FLanes) lane->Component->SetProgressInterval(milliseconds);
}

int TAppCore::RunningTaskCount() const {
  int running = 0;
  for (const auto& lane : FLanes)
    if (lane->Row >= 0 && lane->Component->TasksCount() > 0 && lane->Component->GetTask(0).Converting()) ++running;
  return running;
}

bool TAppCore::Start() {
  if (Busy() || FileRowCount() == 0) return false;
  FUserStopedAll = false;
  if (FMergeOn && FMergeKind == MergeInputFiles)
    MergeFilesToOne(MergeSourceInputs);  // a merge that cannot start still ends its cycle
  else
    StartConvertList();
  return true;
}

void TAppCore::StartConvertList() {
  std::deque<int> runRows = TakeRunRows();
  // Every row to convert waits at nothing done: the last run's figures and outcome go.
  for (TListRow& row : FRows) {
    if (row.Done) continue;  // keeps what it shows
    row[TListCell::ProgressText] = ZeroCell;
    row[TListCell::TimesText] = "00:00/00:00";
    row[TListCell::OutputSizeText] = row.EstimatedSize;
    row.Note.clear();
    row.Outcome = TRowOutcome::None;
    row.WrittenName.clear();
  }
  for (int row = 0; row < RowCount(); ++row) FObserver->RowChanged(row);
  FConverting = true;
  FPaused = false;
  FRowsEnded = 0;
  FRunStarted = std::chrono::steady_clock::now();
  FStoppedRows.clear();
  FPendingRows = std::move(runRows);
  FRunRowCount = static_cast<int>(FPendingRows.size());
  FObserver->StateChanged();
  const int lanes = std::min(FThreadCount, FRunRowCount);
  while (static_cast<int>(FLanes.size()) < lanes) MakeLaneComponent(static_cast<int>(FLanes.size()));
  for (int lane = 0; lane < lanes; ++lane) StartNextOnLane(lane);
}

// The next row whose turn has come gets the lane; a row whose task cannot be
// made ends at once with the reason, and the one after it is tried.
void TAppCore::StartNextOnLane(int laneIndex) {
  TLane& lane = *FLanes[static_cast<std::size_t>(laneIndex)];
  while (lane.Row < 0 && !FPendingRows.empty()) {
    const int row = FPendingRows.front();
    FPendingRows.pop_front();
    std::string failure;
    // Opening the input may serve the window's events: the row is not done meanwhile.
    FStartingRow = row;
    const bool started = StartRowOnLane(lane, row, failure);
    FStartingRow = -1;
    if (started) break;
    EndRow(row, TTerminateInfo{row, false, true, failure});
  }
  if (lane.Row < 0) ShareFreedLane();
  FinishRunWhenComplete();
}

// A lane left without a row frees its processors: the tasks of the lanes
// still busy take them over (the last files of a batch, or a long file
// beside short ones, no longer run on one processor while the others idle).
void TAppCore::ShareFreedLane() {
  for (const auto& other : FLanes)
    if (other->Row >= 0) other->Component->ShareFreedProcessors(TasksBeside(*other, other->RemainingSeconds));
}

// The task is made now, from the entry as it stands, into the row's folder.
// The input is opened once, by the task: composing needs nothing the file
// holds, and the task's opening checks the file as a probe would (a file gone
// since it was added ends the row with "File open error!").
bool TAppCore::StartRowOnLane(TLane& lane, int row, std::string& failure) {
  const TLogSink::TFileScope logScope(FLogSink, InFile(row));
  TInputOptions in;
  TComposedOutput composed;
  try {
    ComposeOptions(row, in, composed);
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (!failure.empty() || !BuildTask(*lane.Component, in, composed.Options, lane.Lock, failure)) return false;
  const TOutputOptions& out = composed.Options;
  lane.Image = std::move(composed.Image);
  GiveTaskOverlays(lane.Component->GetTask(0), out, lane);
  lane.Row = row;
  lane.TaskNoticeIn = false;
  lane.RunOverIn = false;
  FOutFileList[static_cast<std::size_t>(row)] = TOutFileEntry{out.FileName, false};
  FRows[static_cast<std::size_t>(row)][TListCell::TempName] = fs::path(out.FileName).filename().string();
  lane.ReadTo = -1;
  lane.Length = -1;
  lane.Component->ThreadPriority = static_cast<TThreadPriority>(FThreadPriority);
  lane.RemainingSeconds = RowSeconds(row);
  lane.Component->TasksAlongside = TasksBeside(lane, lane.RemainingSeconds);
  lane.Component->Start(1);
  if (FPaused) lane.Component->Pause();
  FObserver->TaskStarted(row);
  return true;
}

// The codecs of the tasks running together share the processors: those on
// other lanes now and those about to start with this one, up to the run's
// number of tasks at once (app/core/lane_shares.h). `ownSeconds`: how long
// the lane's task has yet to run.
int TAppCore::TasksBeside(const TLane& lane, int64_t ownSeconds) const {
  TLaneOutlook outlook;
  outlook.TasksAtOnce = FThreadCount;
  for (const auto& other : FLanes)
    if (other.get() != &lane && other->Row >= 0) outlook.BusyRemaining.push_back(other->RemainingSeconds);
  for (const int row : FPendingRows) outlook.WaitingLengths.push_back(RowSeconds(row));
  return TasksBesideStartingTask(ownSeconds, outlook);
}

int64_t TAppCore::RowSeconds(int row) const {
  return ParseDuration(FRows[static_cast<std::size_t>(row)][TListCell::DurationText]);
}

// The hook draws from the task's own overlay fields; the picture stays with
// the lane until the task goes.
void TAppCore::GiveTaskOverlays(TFFmpeg& t, const TOutputOptions& out, TLane& lane) {
  CopyOverlaySettings(out, t);
  t.FBitmapWM = nullptr;
  t.FBitmapImg = out.AddImgEnabled != 0 ? lane.Image.get() : nullptr;
}

void TAppCore::ShowProgress(TListRow& row, TListCell tickCell, const TProgressInfo& info, bool unknownShown) {
  using enum TListCell;
  if (info.TotalDuration > 0)
    row[ProgressText] = std::to_string(std::min<int64_t>(info.CurrentDuration * 100 / info.TotalDuration, 100));
  else if (unknownShown)
    row[ProgressText] = "---";
  const int64_t ticks = CounterValue(row[tickCell]) + 1;
  row[tickCell] = std::to_string(ticks);
  row[TimesText] = FormatTimesText(info.TotalDuration, info.CurrentDuration, ticks);
  row[OutputSizeText] = SizeText(BytesToMiB(info.CurrentSize));
}

void TAppCore::OnLaneProgress(int laneIndex, const TProgressInfo& info) {
  TLane& lane = *FLanes[static_cast<std::size_t>(laneIndex)];
  const int row = lane.Row;
  if (!FConverting || row < 0 || row >= FileRowCount()) return;
  FObserver->TaskProgress(row, info);
  if (info.TotalDuration > 0)
    lane.RemainingSeconds = std::max<int64_t>(0, info.TotalDuration - info.CurrentDuration) / 1000000;
  lane.ReadTo = info.CurrentDuration;
  lane.Length = info.TotalDuration;
  ShowProgress(FRows[static_cast<std::size_t>(row)], TListCell::TickCount, info, true);
  FObserver->RowChanged(row);
}

// The task's own notice and the lane's run-over notice may come in either
// order; once both are in, the task goes and the lane takes the next row.
void TAppCore::OnLaneTerminate(int laneIndex, const TTerminateInfo& info) {
  TLane& lane = *FLanes[static_cast<std::size_t>(laneIndex)];
  if (lane.Row < 0) return;
  if (info.TaskIndex < 0) {
    lane.RunOverIn = true;
  } else {
    lane.TaskNoticeIn = true;
    lane.TaskEnd = info;
  }
  if (!lane.TaskNoticeIn || !lane.RunOverIn) return;
  const int row = lane.Row;
  TTerminateInfo end = lane.TaskEnd;
  end.TaskIndex = row;
  // Time stretched by the user's filters says nothing of how much was read.
  const std::string readShort =
      end.Finished && !end.Exception && !Entry(row).chkSetPTSChecked ? ReadShortNote(lane.ReadTo, lane.Length) : "";
  const TTemporaryLock lock = ReleaseLane(lane);  // held until the output has its final name
  EndRow(row, end, readShort);
  StartNextOnLane(laneIndex);
}

// Everything the task held goes: input, output, probe, overlay picture; the
// lock of its temporary is handed back. The lane is idle first: waiting for
// the task's worker to be gone serves other lanes' progress, which must not
// look at a task being freed.
TTemporaryLock TAppCore::ReleaseLane(TLane& lane) {
  lane.Row = -1;
  if (lane.Component->TasksCount() > 0) ForgetInLog(lane.Component->GetTask(0));
  lane.Component->ClearTasks();
  lane.Image.reset();
  return std::move(lane.Lock);
}

// The row tells what became of its file: converted, stopped or failed with
// why, the name its output took.
void TAppCore::EndRow(int row, const TTerminateInfo& info, const std::string& readShort) {
  ++FRowsEnded;
  TListRow& cells = FRows[static_cast<std::size_t>(row)];
  if (info.Finished) {
    cells[TListCell::ProgressText] = "100";
    cells[TListCell::TickCount] = ZeroCell;
  }
  if (info.Exception) {
    cells.Outcome = TRowOutcome::Failed;
    cells.Note = FillInText(LanguageTexts().Finished.Failed, {info.ExceptionMsg});
  } else if (!info.Finished) {
    cells.Outcome = TRowOutcome::Stopped;
    cells.Note = LanguageTexts().Finished.UserStop;
  } else {
    cells.Outcome = readShort.empty() ? TRowOutcome::Converted : TRowOutcome::Incomplete;
    cells.Note = readShort;
  }
  FOutFileList[static_cast<std::size_t>(row)].Produced = !info.Exception;
  FObserver->TaskEnded(row, info);
  PlaceRowOutput(row);
  NoteRowDone(row, info);
  FObserver->RowEnded(row);
  FObserver->RowChanged(row);
  if (info.Exception) FObserver->ShowWarning(fs::path(InFile(row)).filename().string() + ": " + info.ExceptionMsg);
  FinishRunWhenComplete();
}

// The run is over once every row has ended, so every output has its name
// before anything follows.
void TAppCore::FinishRunWhenComplete() {
  if (!FConverting || !FPendingRows.empty() || FRowsEnded < FRunRowCount) return;
  for (const auto& lane : FLanes)
    if (lane->Row >= 0) return;
  FConverting = false;
  FPaused = false;
  ResetTickCounters();
  if (!FMergeOn || FMergeKind != MergeOutputFiles || FUserStopedAll)
    Arm(FTimings.ReLoadList, &TAppCore::ReLoadListStep);
  else
    MergeFilesToOne(MergeSourceConverted);
  FObserver->StateChanged();
}

void TAppCore::ResetTickCounters() {
  for (int row = 0; row < FileRowCount(); ++row) FRows[static_cast<std::size_t>(row)][TListCell::TickCount] = ZeroCell;
  if (FMergeOn && FMergeRowShown) FRows.back()[MergeTickCount] = ZeroCell;
  for (int row = 0; row < RowCount(); ++row) FObserver->RowChanged(row);
}

void TAppCore::Pause() {
  if (!FConverting && !FMerging) return;
  if (FMerging || (FMergeOn && FMergeKind != MergeOutputFiles))
    FMerger.Pause();
  else
    for (const auto& lane : FLanes) lane->Component->Pause();
  FPaused = true;
  FObserver->StateChanged();
}

void TAppCore::Resume() {
  if (!FConverting && !FMerging) return;
  if (FMerging || (FMergeOn && FMergeKind != MergeOutputFiles))
    FMerger.Resume();
  else
    for (const auto& lane : FLanes) lane->Component->Resume();
  FPaused = false;
  FObserver->StateChanged();
}

// Rows whose turn has not come end as stopped at once; running tasks are
// asked to stop, and their ends arrive as usual. Nothing here waits for a
// task: a wait serves queued calls, and a task's end frees its lane's task
// while the wait would still look at it.
void TAppCore::StopAll() {
  if (!FConverting && !FMerging) return;
  FUserStopedAll = true;
  FPaused = false;
  if (FMerging) {
    FMerger.Stop(true);
  } else {
    const std::deque<int> waiting = std::exchange(FPendingRows, {});
    for (const int row : waiting) EndRow(row, TTerminateInfo{row, false, false, {}});
    for (const auto& lane : FLanes)
      if (lane->Row >= 0) lane->Component->Stop(false);
  }
  FStoppedRows.clear();
  FObserver->StateChanged();
}

// A row whose turn has not come never gets one, and takes no lane.
bool TAppCore::StopSelected(int row) {
  if (!FConverting || FMerging || row < 0 || row >= FileRowCount()) return false;
  const auto waiting = std::find(FPendingRows.begin(), FPendingRows.end(), row);
  const auto running = std::find_if(FLanes.begin(), FLanes.end(), [row](const auto& lane) { return lane->Row == row; });
  // A row whose task has ended keeps what it did.
  if (waiting == FPendingRows.end() && running == FLanes.end()) return false;
  FStoppedRows.push_back(row);
  if (waiting != FPendingRows.end()) {
    FPendingRows.erase(waiting);
    EndRow(row, TTerminateInfo{row, false, false, {}});
    return true;
  }
  (*running)->Component->Stop(false);
  return true;
}

void TAppCore::Arm(std::chrono::milliseconds delay, void (TAppCore::*step)()) {
  ++FPendingSteps;
  FLoop.SingleShot(delay, [this, step, alive = std::weak_ptr<int>(FAlive)] {
    if (!alive.lock()) return;
    --FPendingSteps;
    (this->*step)();
    CycleStepDone();
  });
}

void TAppCore::ReLoadListStep() {
  ReLoadList();
  if (!FUserStopedAll && !(FMergeOn && FMergeKind != MergeOutputFiles)) ArmAfterDoneAndNotice();
}

void TAppCore::ArmAfterDoneAndNotice() {
  Arm(FTimings.Finished, &TAppCore::FinishedStep);
  Arm(FTimings.AfterDone, &TAppCore::AfterDoneStep);
}

void TAppCore::FinishedStep() {
  // A file stopped as it was ending may still have converted: it is no stopped file.
  std::vector<std::string> stopped;
  for (const int row : std::exchange(FStoppedRows, {}))
    if (FRows[static_cast<std::size_t>(row)].Outcome == TRowOutcome::Stopped)
      stopped.push_back(std::to_string(stopped.size() + 1) + ". " + InFile(row) + " -- " +
                        LanguageTexts().Finished.UserStop);
  const TEndOfRun end = SummariseRun(FRows, FMergeRowShown, FInFileList, std::move(stopped));
  FObserver->EndOfRunNotice(end.Lines, end.Text);
}

void TAppCore::AfterDoneStep() {
  if (FActions == nullptr) return;
  switch (FAfterConversionDoneMode) {
    case acOpenOutputFolder: FActions->OpenFolder(FOutputFolder); break;
    case acExit: FActions->ExitProgram(); break;
    case acShutDown: FActions->PowerOff(); break;
    case acHibernate: FActions->Hibernate(); break;
    case acStandBy: FActions->StandBy(); break;
    default: break;
  }
}

void TAppCore::CycleStepDone() {
  if (!Busy()) FObserver->RunCycleOver();
}

}  // namespace vexmora
