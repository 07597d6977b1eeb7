// Conversion runs: start, the component's progress and termination events,
// pause, resume, stop, and the steps after a run (rebuild, notice, action).
#include <algorithm>
#include <charconv>

#include "app/core/app_core.h"
#include "app/core/list_formats.h"
#include "component/overlay_drawing.h"
#include "profiles/language_texts.h"

namespace vexmora {

namespace {

int64_t CounterValue(const std::string& text) {
  int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

void TAppCore::BindConverterEvents() {
  FConverter.SetProgressInterval(ConversionProgressInterval);
  FConverter.OnCustomHook = OverlayHookHandler();
  FConverter.OnProgress = [this](TCustomFFmpegVCL*, PProgressInfo info) { OnConverterProgress(*info); };
  // Notices come in delivery threads of their own; they are handled in the
  // main thread, one at a time, in the order they arrive.
  FConverter.OnTerminate = [this, alive = std::weak_ptr<int>(FAlive)](TCustomFFmpegVCL*,
                                                                     const TTerminateInfo& info) {
    FLoop.Post([this, alive, info] {
      if (alive.lock()) OnConverterTerminate(info);
    });
  };
}

TFFmpegVCL& TAppCore::RunningComponent() {
  return FMerging || (FMergeOn && FMergeKind != MergeOutputFiles) ? FMerger : FConverter;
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
  for (TListRow& row : FRows) {
    row[TListCell::ProgressText] = "0";
    row.Note.clear();
  }
  for (int row = 0; row < RowCount(); ++row) FObserver->RowChanged(row);
  FConverting = true;
  FPaused = false;
  FRunOverReceived = false;
  FRunTaskCount = FConverter.TasksCount();
  FNoticesHandled = 0;
  FFinishedList.clear();
  FConverter.ThreadPriority = static_cast<TThreadPriority>(FThreadPriority);
  FObserver->StateChanged();
  FConverter.Start(FThreadCount);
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

void TAppCore::OnConverterProgress(const TProgressInfo& info) {
  const int row = info.TaskIndex;
  if (!FConverting || row < 0 || row >= FileRowCount()) return;
  ShowProgress(FRows[static_cast<std::size_t>(row)], TListCell::TickCount, info, true);
  FObserver->RowChanged(row);
}

void TAppCore::OnConverterTerminate(const TTerminateInfo& info) {
  if (info.TaskIndex < 0) {
    FRunOverReceived = true;
    FinishRunWhenComplete();
    return;
  }
  ++FNoticesHandled;
  const int row = info.TaskIndex;
  if (row < FileRowCount()) {
    TListRow& cells = FRows[static_cast<std::size_t>(row)];
    if (info.Finished) {
      cells[TListCell::ProgressText] = "100";
      cells[TListCell::TickCount] = "0";
    }
    if (!info.Exception) FOutFileList[static_cast<std::size_t>(row)].Produced = true;
    FObserver->RowChanged(row);
    FObserver->TaskEnded(row, info);
  }
  if (info.Exception) FObserver->ShowWarning(info.ExceptionMsg);
  FinishRunWhenComplete();
}

// The run-over notice may overtake the last task's own; the run counts as
// over once both are in, so every produced flag is set before the files move.
void TAppCore::FinishRunWhenComplete() {
  if (!FConverting || !FRunOverReceived || FNoticesHandled < FRunTaskCount) return;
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
  for (int row = 0; row < FileRowCount(); ++row) FRows[static_cast<std::size_t>(row)][TListCell::TickCount] = "0";
  if (FMergeOn && FMergeRowShown) FRows.back()[MergeTickCount] = "0";
  for (int row = 0; row < RowCount(); ++row) FObserver->RowChanged(row);
}

void TAppCore::Pause() {
  if (!FConverting && !FMerging) return;
  RunningComponent().Pause();
  FPaused = true;
  FObserver->StateChanged();
}

void TAppCore::Resume() {
  if (!FConverting && !FMerging) return;
  RunningComponent().Resume();
  FPaused = false;
  FObserver->StateChanged();
}

void TAppCore::StopAll() {
  if (!FConverting && !FMerging) return;
  FUserStopedAll = true;
  FPaused = false;
  (FMerging ? FMerger : FConverter).Stop(true);
  FFinishedList.clear();
  FObserver->StateChanged();
}

bool TAppCore::StopSelected(int row) {
  if (!FConverting || FMerging || row < 0 || row >= FileRowCount()) return false;
  FConverter.StopTask(row, true);
  FFinishedList.push_back(std::to_string(FFinishedList.size() + 1) + ". " + InFile(row) + " -- " +
                          LanguageTexts().Finished.UserStop);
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
  const std::vector<std::string> finished = std::move(FFinishedList);
  FFinishedList.clear();
  FObserver->EndOfRunNotice(finished, LanguageTexts().Dialog.Finished);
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
