// Merging all listed files into one output: the merge row and its totals,
// the merged output's name and options, and the merge run with its events.
#include <filesystem>

#include "app/core/app_core.h"
#include "app/core/list_formats.h"
#include "app/core/merge_options.h"
#include "profiles/language_texts.h"

namespace vexmora {

namespace fs = std::filesystem;

void TAppCore::BindMergerEvents() {
  FMerger.SetProgressInterval(ConversionProgressInterval);
  FMerger.OnProgress = [this](TCustomFFmpegVCL*, PProgressInfo info) { OnMergerProgress(*info); };
  FMerger.OnTerminate = [this, alive = std::weak_ptr<int>(FAlive)](TCustomFFmpegVCL*,
                                                                  const TTerminateInfo& info) {
    FLoop.Post([this, alive, info] {
      if (alive.lock()) OnMergerTerminate(info);
    });
  };
}

int64_t TAppCore::GetBitRateMerge(int32_t group, int32_t profile) const {
  return vexmora::GetBitRateMerge(ProfileCell(group, profile));
}

std::string TAppCore::SaveMergeFile(const std::string& name, bool withOutput, bool* ok) {
  TMergeOutput merge = ComposeMergeOutput(ProfileCell(FMergeProfile1, FMergeProfile2));
  if (!withOutput) return merge.Ext;
  TOutputOptions& out = merge.Options;
  out.Join = true;
  out.FileName = MergeOutputPath(FOutputFolder, name, merge.Ext);
  bool set = false;
  if (FMerger.TasksCount() == 0) {
    FLastErrMsg = "No file to merge could be opened.";
  } else {
    set = FMerger.SetOutputFile(0, out.FileName, &out);
    if (!set) FLastErrMsg = FMerger.LastErrMsg();
  }
  if (ok != nullptr) *ok = set;
  return merge.Ext;
}

std::string TAppCore::GetSaveMergeFN(int32_t group, int32_t profile) {
  FMergeProfile1 = group;
  FMergeProfile2 = profile;
  return FreeMergeFileName(FOutputFolder, SaveMergeFile("", false));
}

std::string TAppCore::MergeOutputFile() const {
  if (!FMergeOn || !FMergeRowShown) return {};
  const std::string ext = ComposeMergeOutput(ProfileCell(FMergeProfile1, FMergeProfile2)).Ext;
  return MergeOutputPath(FOutputFolder, FRows.back()[TListCell::OutputName], ext);
}

// Kind "inputs" totals the whole inputs, kind "outputs" what each conversion
// will produce (clips included).
void TAppCore::SetMergeTotals(TListRow& row, int32_t group, int32_t profile) const {
  using enum TListCell;
  const bool inputs = FMergeKind == MergeInputFiles;
  int64_t seconds = 0;
  double mebibytes = 0;
  for (int file = 0; file < FileRowCount(); ++file) {
    const TListRow& cells = Row(file);
    seconds += ParseDuration(cells[inputs ? FullDurationText : DurationText]);
    mebibytes += ParseSizeText(cells[inputs ? FullInputSizeText : InputSizeText]);
  }
  row[DurationText] = FormatDuration(seconds);
  row[InputSizeText] = SizeText(mebibytes);
  const double bitRate = static_cast<double>(GetBitRateMerge(group, profile));
  row[OutputSizeText] = EstimatedSizeText(bitRate / 8 * static_cast<double>(seconds) / 1000 / 1024);
}

bool TAppCore::AddMergeRow() {
  try {
    const std::string path = GetSaveMergeFN(FProfileGroup, FProfileIndex);
    TListRow row;
    row.Caption = LanguageTexts().Main.AboveAll;
    SetMergeTotals(row, FMergeProfile1, FMergeProfile2);
    row[TListCell::OutputName] = fs::path(path).filename().string();
    row[TListCell::TimesText] = "00:00/00:00";
    row[MergeTickCount] = "0";
    FRows.push_back(std::move(row));
    FMergeRowShown = true;
    FObserver->RowInserted(RowCount() - 1);
    return true;
  } catch (const std::exception& error) {
    FLastErrMsg = error.what();
    FObserver->ShowError(error.what());
    return false;
  }
}

void TAppCore::RemoveMergeRow() {
  if (!FMergeRowShown) return;
  FRows.pop_back();
  FMergeRowShown = false;
  FObserver->RowRemoved(RowCount());
}

void TAppCore::SetMergeOn(bool on) {
  if (on == FMergeOn || Busy()) return;
  if (on && (FileRowCount() < 2 || !AddMergeRow())) return;
  if (!on) RemoveMergeRow();
  FMergeOn = on;
  FObserver->StateChanged();
}

void TAppCore::SetMergeKind(int32_t kind) {
  if (Busy() || (kind != MergeOutputFiles && kind != MergeInputFiles)) return;
  FMergeKind = kind;
  UpdateMergeRow();
  FObserver->StateChanged();
}

void TAppCore::UpdateMergeRow() {
  if (!FMergeOn || !FMergeRowShown) return;
  try {
    SetMergeTotals(FRows.back(), FMergeProfile1, FMergeProfile2);
  } catch (const std::exception& error) {
    FLastErrMsg = error.what();
  }
  FRows.back()[MergeTickCount] = "0";
  FObserver->RowChanged(RowCount() - 1);
}

void TAppCore::AddFilesToListMerge(const std::string& path) {
  if (!FMerger.AVLibLoaded() && !FMerger.LoadAVLib("")) return;
  const TLogSink::TFileScope logScope(FLogSink, path);
  TInputOptions in;
  InitInputOptions(in);
  in.FileName = path;
  // A file that cannot be opened, or one beyond the input limit, is left out.
  if (FMerger.TasksCount() == 0)
    FMerger.AddTask(path, &in);
  else
    FMerger.AddInputFile(0, path, &in);
}

bool TAppCore::MergeFilesToOne(int source) {
  if (FMerging || !FMergeOn || !FMergeRowShown) return false;
  for (int task = 0; task < FMerger.TasksCount(); ++task) ForgetInLog(FMerger.GetTask(task));
  FMerger.ClearTasks();
  for (int row = 0; row < FileRowCount(); ++row) {
    if (source == MergeSourceInputs)
      AddFilesToListMerge(Entry(row).FileName);
    else if (OutFile(row).Produced)  // a failed conversion has nothing worth joining
      AddFilesToListMerge(OutFile(row).Path);
  }
  FMerging = true;
  FPaused = false;
  FMergeRunOverReceived = false;
  FMergeNoticeHandled = false;
  bool ready = false;
  try {
    SaveMergeFile(FRows.back()[TListCell::OutputName], true, &ready);
  } catch (const std::exception& error) {
    FLastErrMsg = error.what();
  }
  if (FMerger.TasksCount() > 0) NameInLog(FMerger.GetTask(0), MergeOutputFile());
  FObserver->StateChanged();
  if (!ready) {
    // Nothing will run; end the merge as a failed one, so a kind "outputs"
    // run still gives the converted files their final names.
    const TTerminateInfo failed{0, false, true, "Cannot merge, error: " + FLastErrMsg};
    FObserver->MergeEnded(failed);
    FObserver->ShowWarning(failed.ExceptionMsg);
    MergeRunOver();
    return false;
  }
  FMerger.Start(1);
  return true;
}

void TAppCore::OnMergerProgress(const TProgressInfo& info) {
  if (!FMerging || !FMergeRowShown) return;
  // An unknown total keeps the last percentage; times and size go on.
  ShowProgress(FRows.back(), MergeTickCount, info, false);
  FObserver->RowChanged(RowCount() - 1);
}

void TAppCore::OnMergerTerminate(const TTerminateInfo& info) {
  if (info.TaskIndex < 0) {
    FMergeRunOverReceived = true;
  } else {
    FMergeNoticeHandled = true;
    if (info.Finished && FMergeRowShown) {
      FRows.back()[TListCell::ProgressText] = "100";
      FRows.back()[MergeTickCount] = "0";
      FObserver->RowChanged(RowCount() - 1);
    }
    FObserver->MergeEnded(info);
    if (info.Exception) FObserver->ShowWarning(info.ExceptionMsg);
  }
  if (FMerging && FMergeRunOverReceived && FMergeNoticeHandled) MergeRunOver();
}

void TAppCore::MergeRunOver() {
  FConverting = false;
  FMerging = false;
  FPaused = false;
  ResetTickCounters();
  if (!FUserStopedAll && FMergeKind == MergeInputFiles) ArmAfterDoneAndNotice();
  if (FMergeOn && FMergeKind == MergeOutputFiles) Arm(FTimings.ReLoadList, &TAppCore::ReLoadListStep);
  FObserver->StateChanged();
  CycleStepDone();
}

}  // namespace vexmora
