// Merging all listed files into one output: the merge row and its totals,
// the merged output's name and options, and the merge run with its events.
#include <filesystem>
#include <system_error>
#include <utility>

#include "app/core/app_core.h"
#include "app/core/list_formats.h"
#include "app/core/merge_options.h"
#include "platform/text_utils.h"
#include "profiles/language_texts.h"
#include "profiles/output_names.h"

namespace vexmora {

namespace fs = std::filesystem;

void TAppCore::BindMergerEvents() {
  FMerger.SetProgressInterval(ConversionProgressInterval);
  FMerger.OnProgress = [this](TCustomFFmpegVCL*, PProgressInfo info) { OnMergerProgress(*info); };
  // The end is handled from the event loop, not inside the merger's callback, with info copied for
  // the wait. The weak pointer to FAlive turns the posted call into nothing once the core is gone.
  FMerger.OnTerminate = [this, alive = std::weak_ptr<int>(FAlive)](TCustomFFmpegVCL*,
                                                                  const TTerminateInfo& info) {
    FLoop.Post([this, alive, info] {
      if (alive.lock()) OnMergerTerminate(info);
    });
  };
}

int64_t TAppCore::GetBitRateMerge(int32_t group, int32_t profile) const {
  // The namespace must be spelled out, because inside the class the member of the same name hides
  // the free function.
  return vexmora::GetBitRateMerge(ProfileCell(group, profile));
}

// The merge writes into a temporary of its own, like single files do; the
// merged file takes its name when the merge is over.
std::string TAppCore::SaveMergeFile(const std::string& name, bool withOutput, bool* ok) {
  // Composing comes first since every caller needs the extension. It throws for a profile cell
  // that cannot be parsed, before any member has changed.
  TMergeOutput merge = ComposeMergeOutput(ProfileCell(FMergeProfile1, FMergeProfile2));
  if (!withOutput) return merge.Ext;
  TOutputOptions& out = merge.Options;
  out.Join = true;
  FMergeFinalName = fs::path(MergeOutputPath(FOutputFolder, name, merge.Ext)).filename().string();
  bool set = false;
  if (FMerger.TasksCount() == 0) {
    FLastErrMsg = "No file to merge could be opened.";
  } else {
    FMergeTemporary = TemporaryOutputPath(FOutputFolder, merge.Ext);
    std::string failure;
    // The temporary is reserved before the merger is given its name, and FMergeLock holds it until
    // PlaceMergedOutput. If reserving fails, SetOutputFile is not called and the reservation's
    // text becomes the error; otherwise the merger's own message is used.
    FMergeLock = ReserveTemporary(FMergeTemporary, failure);
    out.FileName = FMergeTemporary;
    set = failure.empty() && FMerger.SetOutputFile(0, out.FileName, &out);
    if (!set) FLastErrMsg = failure.empty() ? FMerger.LastErrMsg() : failure;
  }
  if (ok != nullptr) *ok = set;
  return merge.Ext;
}

std::vector<std::pair<std::string, std::string>> TAppCore::MergeInputsBeyondLimit() const {
  std::vector<std::pair<std::string, std::string>> beyond;
  // Counts by position in the list, without opening anything. MergeFilesToOne counts the files
  // really joined, so a row named here can still get in when an earlier one is left out.
  for (int row = MAX_FILES; row < FileRowCount(); ++row)
    beyond.emplace_back(InFile(row), "a merge joins at most " + std::to_string(MAX_FILES) + " files");
  return beyond;
}

std::string TAppCore::GetSaveMergeFN(int32_t group, int32_t profile) {
  // Both members must be set before SaveMergeFile, which reads the profile from them and not from
  // parameters.
  FMergeProfile1 = group;
  FMergeProfile2 = profile;
  return FreeMergeFileName(FOutputFolder, SaveMergeFile("", false));
}

std::string TAppCore::MergeOutputFile() const {
  if (!FMergeOn || !FMergeRowShown) return {};
  // After a run the name on disk wins, as it can differ from the planned one. Before that, the
  // path is built from the name cell with the extension of the current profile.
  if (!FRows.back().WrittenName.empty()) return WithTrailingSeparator(FOutputFolder) + FRows.back().WrittenName;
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
    // The totals are read back from the cells' text, so sizes add up as rounded to two decimals,
    // and a cell that cannot be read adds 0.
    seconds += ParseDuration(cells[inputs ? FullDurationText : DurationText]);
    mebibytes += ParseSizeText(cells[inputs ? FullInputSizeText : InputSizeText]);
  }
  row[DurationText] = FormatDuration(seconds);
  row[InputSizeText] = SizeText(mebibytes);
  const double bitRate = static_cast<double>(GetBitRateMerge(group, profile));
  // Bits become bytes, then the product is divided by 1000 and by 1024. At 1128000 bits per second
  // and 3600 seconds that is 141000 * 3600 / 1000 / 1024, shown as "495.70MB(E)".
  row[OutputSizeText] = EstimatedSizeText(bitRate / 8 * static_cast<double>(seconds) / 1000 / 1024);
  // A second copy, because the output size cell shows the current size during a run.
  row.EstimatedSize = row[OutputSizeText];
}

bool TAppCore::AddMergeRow() {
  try {
    // The steps that can throw on a bad profile come before push_back, so a failure leaves the
    // list as it was. The merge row goes to the end, and the other methods rely on finding it with
    // FRows.back().
    const std::string path = GetSaveMergeFN(FProfileGroup, FProfileIndex);
    TListRow row;
    row.Caption = LanguageTexts().Main.AboveAll;
    SetMergeTotals(row, FMergeProfile1, FMergeProfile2);
    row[TListCell::OutputName] = fs::path(path).filename().string();
    row[TListCell::TimesText] = "00:00/00:00";
    row[MergeTickCount] = ZeroCell;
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
  // With the row already gone, RowCount() is exactly the index it had: removing the last of four
  // rows reports 3.
  FObserver->RowRemoved(RowCount());
}

void TAppCore::SetMergeOn(bool on) {
  if (on == FMergeOn || Busy()) return;
  // Merging needs at least two files. When AddMergeRow fails, FMergeOn stays false, so the flag
  // and the row do not get out of step.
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
    // The bit rate is worked out after duration and input size are written. If that step throws,
    // those two cells are new while the estimate keeps its old text.
    SetMergeTotals(FRows.back(), FMergeProfile1, FMergeProfile2);
  } catch (const std::exception& error) {
    FLastErrMsg = error.what();
  }
  FRows.back()[MergeTickCount] = ZeroCell;
  FObserver->RowChanged(RowCount() - 1);
}

bool TAppCore::AddFilesToListMerge(const std::string& path) {
  if (!FMerger.AVLibLoaded() && !FMerger.LoadAVLib("")) {
    FLastErrMsg = FMerger.LastErrMsg();
    return false;
  }
  // What is logged in this thread while the file is opened counts as being about this input.
  const TLogSink::TFileScope logScope(FLogSink, path);
  TInputOptions in;
  InitInputOptions(in);
  in.FileName = path;
  // A merge is a single task with many inputs: while there is no task the file creates task 0, and
  // later files are added to it.
  const bool added = FMerger.TasksCount() == 0 ? FMerger.AddTask(path, &in) >= 0 : FMerger.AddInputFile(0, path, &in);
  if (!added) FLastErrMsg = FMerger.LastErrMsg();
  return added;
}

bool TAppCore::MergeFilesToOne(int source) {
  if (FMerging || !FMergeOn || !FMergeRowShown) return false;
  // The log knows tasks by their addresses, so they are forgotten while the merger still has them.
  for (int task = 0; task < FMerger.TasksCount(); ++task) ForgetInLog(FMerger.GetTask(task));
  FMerger.ClearTasks();
  // Whatever is left out, the user hears of it before the merge starts.
  std::vector<std::pair<std::string, std::string>> leftOut;
  int joined = 0;
  for (int row = 0; row < FileRowCount(); ++row) {
    std::error_code error;
    // is_empty gives false on an error, so an output that has vanished is not skipped silently but
    // goes on to AddFilesToListMerge, whose failure puts it among the files left out.
    const bool produced = OutFile(row).Produced && !fs::is_empty(OutFile(row).Path, error);
    if (source == MergeSourceConverted && !produced) continue;  // nothing worth joining
    // The limit counts joined files, not rows, so one that could not be opened takes no place.
    if (joined == MAX_FILES) {
      leftOut.emplace_back(InFile(row), "a merge joins at most " + std::to_string(MAX_FILES) + " files");
      continue;
    }
    if (AddFilesToListMerge(source == MergeSourceInputs ? Entry(row).FileName : OutFile(row).Path))
      ++joined;
    else
      leftOut.emplace_back(InFile(row), FLastErrMsg);
  }
  if (!leftOut.empty()) FObserver->MergeLeavesOut(leftOut);
  FRows.back().Note.clear();
  FRows.back().Outcome = TRowOutcome::None;
  FRows.back().WrittenName.clear();
  // If SaveMergeFile fails before it chooses a temporary, PlaceMergedOutput finds this empty and
  // leaves the files of an earlier merge alone.
  FMergeTemporary.clear();
  FMergeEnd = {0, false, true, "The merge did not run."};
  // FMerging and the two event flags are set before Start, because the event handlers test them
  // and the first event can come at once.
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
    // MergeRunOver takes the result from FMergeEnd, not from a parameter. No merger event will
    // follow, so it is called directly here.
    FMergeEnd = failed;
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
  FObserver->TaskProgress(RowCount() - 1, info);
  // An unknown total keeps the last percentage; times and size go on.
  ShowProgress(FRows.back(), MergeTickCount, info, false);
  FObserver->RowChanged(RowCount() - 1);
}

void TAppCore::OnMergerTerminate(const TTerminateInfo& info) {
  // A negative index reports the end of the whole run, any other the end of the merge task.
  if (info.TaskIndex < 0) {
    FMergeRunOverReceived = true;
  } else {
    FMergeNoticeHandled = true;
    FMergeEnd = info;
    if (info.Finished && FMergeRowShown) {
      FRows.back()[TListCell::ProgressText] = "100";
      FRows.back()[MergeTickCount] = ZeroCell;
      FObserver->RowChanged(RowCount() - 1);
    }
    FObserver->MergeEnded(info);
    if (info.Exception) FObserver->ShowWarning(info.ExceptionMsg);
  }
  // Both notices are needed, in either order, since placing the output uses the result stored by
  // the task's one. MergeRunOver clears FMerging, so a repeated notice does not end the merge
  // twice.
  if (FMerging && FMergeRunOverReceived && FMergeNoticeHandled) MergeRunOver();
}

// A merge that failed leaves a broken file, which goes; a finished or stopped
// one keeps what it wrote, under the merged name. The temporary stays locked
// until then.
void TAppCore::PlaceMergedOutput(const TTerminateInfo& info) {
  const std::string temporary = std::exchange(FMergeTemporary, std::string());
  // The lock moves into a local that lives until the method returns, so it covers the renaming or
  // removal on every path below.
  const TTemporaryLock lock = std::exchange(FMergeLock, TTemporaryLock());
  const int row = RowCount() - 1;
  // The merge row tells what became of the merge, as a file row does.
  if (FMergeRowShown) {
    TListRow& cells = FRows.back();
    // An exception outweighs Finished, and an end with neither counts as stopped by the user.
    cells.Outcome = info.Exception ? TRowOutcome::Failed : info.Finished ? TRowOutcome::Converted : TRowOutcome::Stopped;
    cells.Note = info.Exception   ? FillInText(LanguageTexts().Finished.Failed, {info.ExceptionMsg})
                 : info.Finished ? std::string()
                                 : LanguageTexts().Finished.UserStop;
    FObserver->RowChanged(row);
  }
  std::error_code error;
  if (temporary.empty()) return;
  TPlacement placement;
  if (!fs::exists(temporary, error)) {
    // A failed merge without a file needs nothing more; after any other end the missing file is
    // reported as a lost output.
    if (info.Exception) return;
    placement = LostOutput(temporary);
  } else if (info.Exception || fs::is_empty(temporary, error) || EndingAtOnce()) {
    fs::remove(temporary, error);
    return;
  } else {
    placement = PlaceOutput(temporary, FOutputFolder, FMergeFinalName, [&](const std::string& name) {
      return FMergeRowShown && UsedByOtherRow(row, name);
    });
  }
  if (FMergeRowShown) {
    TListRow& cells = FRows.back();
    cells.WrittenName = placement.Name;
    // This overrides the outcome set above: a merge that finished but got no final name counts as
    // failed. Its note is added to an existing one, so a stopped merge can carry both texts.
    if (!placement.Placed) cells.Outcome = TRowOutcome::Failed;
    const std::string note = PlacementNote(FMergeFinalName, placement);
    if (!note.empty()) cells.Note = cells.Note.empty() ? note : cells.Note + " " + note;
    FObserver->RowChanged(row);
  }
  AnnouncePlacement(row, placement);
}

void TAppCore::MergeRunOver() {
  // The output is placed first, so the row holds its final name when StateChanged is announced.
  // CycleStepDone comes last, when the flags no longer show a run.
  PlaceMergedOutput(FMergeEnd);
  FConverting = false;
  FMerging = false;
  FPaused = false;
  ResetTickCounters();
  // The two kinds go on differently: merged inputs arm the after-done step unless the user stopped
  // everything, merged outputs arm the list's reload, even after a failed merge.
  if (!FUserStopedAll && FMergeKind == MergeInputFiles) ArmAfterDoneAndNotice();
  if (FMergeOn && FMergeKind == MergeOutputFiles) Arm(FTimings.ReLoadList, &TAppCore::ReLoadListStep);
  FObserver->StateChanged();
  CycleStepDone();
}

}  // namespace vexmora
