#include "app/cli/cli_outcomes.h"

#include <algorithm>
#include <cstdarg>
#include <climits>
#include <filesystem>
#include <system_error>

namespace vexmora {

namespace fs = std::filesystem;

namespace {

// The batch line stays below the lines of the running files.
constexpr int BatchLineRow = INT_MAX;

bool Exists(const std::string& path) {
  std::error_code error;
  return !path.empty() && fs::exists(path, error);
}

}  // namespace

void TCliObserver::ExpectRows(const std::vector<std::string>& givenNames) {
  FOutcomes.clear();
  for (int row = 0; row < FCore.FileRowCount(); ++row) {
    const std::string& given = static_cast<std::size_t>(row) < givenNames.size() ? givenNames[static_cast<std::size_t>(row)]
                                                                                 : FCore.InFile(row);
    FOutcomes.push_back({given, {}, TFileOutcome::Pending, {}, {}, {}});
  }
  // An output is named once it has its final name: a name in the folder
  // before then may be another program's file.
  FMerge = {};
}

TFileOutcome* TCliObserver::OutcomeOfInput(const std::string& input) {
  for (int row = 0; row < FCore.FileRowCount() && row < static_cast<int>(FOutcomes.size()); ++row)
    if (FCore.InFile(row) == input) return &FOutcomes[static_cast<std::size_t>(row)];
  return nullptr;
}

void TCliObserver::OutputPlaced(int row, const TPlacement& placement) {
  TFileOutcome* outcome = FCore.IsMergeRow(row) ? &FMerge
                          : row >= 0 && row < static_cast<int>(FOutcomes.size()) ? &FOutcomes[static_cast<std::size_t>(row)]
                                                                                 : nullptr;
  if (outcome == nullptr) return;
  outcome->Output = placement.Path;
  if (!placement.Placed) {
    outcome->State = TFileOutcome::Failed;
    outcome->Reason = PlacementNote(FCore.Row(row)[TListCell::OutputName], placement);
  }
}

// Told before the merge starts; the report says it again.
void TCliObserver::MergeLeavesOut(const std::vector<std::pair<std::string, std::string>>& files) {
  for (const auto& [input, reason] : files) {
    TFileOutcome* outcome = OutcomeOfInput(input);
    const std::string name = outcome != nullptr ? outcome->Input : input;
    if (!FQuiet) FDisplay.Message("vexmora-cli: " + name + " will not be merged: " + reason);
    if (outcome != nullptr) outcome->MergeProblem = reason;
  }
}

void TCliObserver::Refuse(const std::string& input, const std::string& reason) {
  // The probe's texts start with the file name, which the report shows anyway.
  const std::string prefix = input + ": ";
  const bool named = reason.rfind(prefix, 0) == 0;
  FRefused.push_back({input, "", TFileOutcome::Refused, named ? reason.substr(prefix.size()) : reason, {}, {}});
  if (FJson != nullptr) FJson->Emit("refused", {{"input", input}, {"reason", FRefused.back().Reason}});
}

void TCliObserver::Skip(const std::string& input, const std::string& output) {
  FRefused.push_back({input, output, TFileOutcome::Skipped, "its output is there already", {}, {}});
  if (FJson != nullptr) FJson->Emit("skipped", {{"input", input}, {"output", output}, {"reason", FRefused.back().Reason}});
}

void TCliObserver::TaskStarted(int row) {
  if (FJson == nullptr || row < 0 || row >= static_cast<int>(FOutcomes.size())) return;
  FJson->Emit("started", {{"input", FOutcomes[static_cast<std::size_t>(row)].Input},
                          {"output", FCore.FinalOutputPath(row)},
                          {"file", int64_t{row} + 1},
                          {"files", int64_t{FCore.FileRowCount()}}});
}

// Shown once the row's cells show the report too (RowChanged follows).
void TCliObserver::TaskProgress(int row, const TProgressInfo& info) {
  FFps[row] = info.FPS;
  FProgressDue = row;
  FProgress = info;
}

void TCliObserver::EmitProgress(int row) const {
  const TBatchFigures batch = FCore.BatchProgress();
  const int64_t percent =
      FProgress.TotalDuration > 0 ? std::min<int64_t>(FProgress.CurrentDuration * 100 / FProgress.TotalDuration, 100) : -1;
  FJson->Emit("progress", {{"input", FOutcomes[static_cast<std::size_t>(row)].Input},
                           {"percent", percent},
                           {"seconds", FProgress.CurrentDuration / 1000000},
                           {"fps", int64_t{FProgress.FPS}},
                           {"files_ended", int64_t{batch.FilesEnded}},
                           {"files", int64_t{batch.Files}},
                           {"batch_percent", int64_t{batch.Percent}},
                           {"batch_seconds_left", batch.RemainingSeconds}});
}

void TCliObserver::ShowBatchLine() {
  if (FQuiet || !FCore.Converting()) return;
  FDisplay.Show(BatchLineRow, BatchProgressText(FCore.BatchProgress()));
}

void TCliObserver::RowEnded(int row) {
  if (row < 0 || row >= static_cast<int>(FOutcomes.size())) return;
  TFileOutcome& outcome = FOutcomes[static_cast<std::size_t>(row)];
  if (FDiscardStopped && outcome.State == TFileOutcome::Stopped && Exists(outcome.Output)) {
    std::error_code error;
    if (fs::remove(outcome.Output, error)) outcome.Output.clear();
  }
  EmitEnd(outcome);
}

void TCliObserver::EmitEnd(const TFileOutcome& outcome) const {
  if (FJson == nullptr) return;
  switch (outcome.State) {
    case TFileOutcome::Converted:
      if (Exists(outcome.Output))
        FJson->Emit("finished", {{"input", outcome.Input}, {"output", outcome.Output}});
      else
        FJson->Emit("failed", {{"input", outcome.Input}, {"reason", "no output was kept"}});
      break;
    case TFileOutcome::Stopped:
      FJson->Emit("stopped", {{"input", outcome.Input}, {"output", Exists(outcome.Output) ? outcome.Output : ""}});
      break;
    case TFileOutcome::Failed:
      FJson->Emit("failed", {{"input", outcome.Input}, {"reason", outcome.Reason}});
      break;
    default:
      break;
  }
}

void TCliObserver::EmitSummary() const {
  if (FJson == nullptr) return;
  int64_t counts[7] = {};
  std::vector<const TFileOutcome*> all;
  for (const TFileOutcome& outcome : FOutcomes) all.push_back(&outcome);
  for (const TFileOutcome& outcome : FRefused) all.push_back(&outcome);
  for (const TFileOutcome* outcome : all) {
    // A converted file whose output went missing counts as failed.
    const bool lost = outcome->State == TFileOutcome::Converted && !Exists(outcome->Output);
    ++counts[lost ? TFileOutcome::Failed : outcome->State];
  }
  if (FMerge.State != TFileOutcome::Pending) EmitEnd(FMerge);
  FJson->Emit("summary", {{"files", static_cast<int64_t>(all.size())},
                          {"converted", counts[TFileOutcome::Converted]},
                          {"failed", counts[TFileOutcome::Failed] + counts[TFileOutcome::NotMerged]},
                          {"stopped", counts[TFileOutcome::Stopped] + counts[TFileOutcome::Pending]},
                          {"refused", counts[TFileOutcome::Refused]},
                          {"skipped", counts[TFileOutcome::Skipped]}});
}

// Files show their place in the list; the merge row its merged file.
void TCliObserver::RowChanged(int row) {
  if (FJson != nullptr && row == FProgressDue && row < static_cast<int>(FOutcomes.size())) EmitProgress(row);
  FProgressDue = -1;
  if (FQuiet || (!FCore.Converting() && !FCore.Merging())) return;
  const TListRow& cells = FCore.Row(row);
  const bool merge = FCore.IsMergeRow(row);
  TProgressFigures figures;
  if (!merge) figures.Position = std::to_string(row + 1) + "/" + std::to_string(FCore.FileRowCount());
  figures.Caption = merge ? cells[TListCell::OutputName] : cells.Caption;
  figures.Progress = cells[TListCell::ProgressText];
  figures.Fps = FFps[row];
  figures.Times = cells[TListCell::TimesText];
  figures.Size = cells[TListCell::OutputSizeText];
  FDisplay.Show(row, ProgressLine(figures));
  if (!merge) ShowBatchLine();
}

void TCliObserver::Settle(TFileOutcome& outcome, const TTerminateInfo& info) {
  if (info.Exception) {
    outcome.State = TFileOutcome::Failed;
    outcome.Reason = info.ExceptionMsg;
  } else {
    outcome.State = info.Finished ? TFileOutcome::Converted : TFileOutcome::Stopped;
  }
}

void TCliObserver::TaskEnded(int row, const TTerminateInfo& info) {
  FDisplay.Done(row);
  if (row < 0 || row >= static_cast<int>(FOutcomes.size())) return;
  TFileOutcome& outcome = FOutcomes[static_cast<std::size_t>(row)];
  Settle(outcome, info);
  outcome.Messages = FLog.CountsOf(FCore.InFile(row));
}

void TCliObserver::MergeEnded(const TTerminateInfo& info) {
  FDisplay.Done(FCore.RowCount() - 1);
  Settle(FMerge, info);
  FMerge.Messages = FLog.CountsOf(FCore.MergeOutputFile());
}

void TCliObserver::ApplyInputMerge() {
  for (TFileOutcome& outcome : FOutcomes) {
    if (!outcome.MergeProblem.empty()) {
      outcome.State = TFileOutcome::NotMerged;
      outcome.Reason = outcome.MergeProblem;
      continue;
    }
    outcome.Output = FMerge.Output;
    outcome.State = FMerge.State;
    outcome.Reason = FMerge.Reason;
  }
}

namespace {

std::string Counted(int count, const char* what) {
  return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

// A file that converted in spite of the libraries' complaints (a damaged
// input) says so.
std::string MessagesNote(const TFileOutcome& outcome) {
  const TLogCounts& counts = outcome.Messages;
  if (counts.Errors == 0 && counts.Warnings == 0) return {};
  std::string note;
  if (counts.Errors > 0) note = Counted(counts.Errors, "error");
  if (counts.Errors > 0 && counts.Warnings > 0) note += " and ";
  if (counts.Warnings > 0) note += Counted(counts.Warnings, "warning");
  return " (with " + note + " while converting)";
}

// Without a stream nothing is printed; the result still counts.
__attribute__((format(printf, 2, 3))) void Say(std::FILE* stream, const char* format, ...) {
  if (stream == nullptr) return;
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stream, format, arguments);
  va_end(arguments);
}

// One line; true for a converted file.
bool PrintOutcome(std::FILE* stream, const std::string& label, const TFileOutcome& outcome) {
  switch (outcome.State) {
    case TFileOutcome::Converted:
      if (Exists(outcome.Output) && !outcome.MergeProblem.empty()) {
        Say(stream, "%s -> %s, not merged: %s\n", label.c_str(), outcome.Output.c_str(),
                     outcome.MergeProblem.c_str());
        return false;
      }
      if (Exists(outcome.Output)) {
        Say(stream, "%s -> %s%s\n", label.c_str(), outcome.Output.c_str(), MessagesNote(outcome).c_str());
        return true;
      }
      if (outcome.Output.empty())
        Say(stream, "%s: failed: no output was kept\n", label.c_str());
      else
        Say(stream, "%s: failed: the output %s is missing\n", label.c_str(), outcome.Output.c_str());
      return false;
    case TFileOutcome::Stopped:
      if (Exists(outcome.Output))
        Say(stream, "%s: stopped, partly converted -> %s\n", label.c_str(), outcome.Output.c_str());
      else
        Say(stream, "%s: stopped before it was converted\n", label.c_str());
      return false;
    case TFileOutcome::Failed:
      Say(stream, "%s: failed: %s\n", label.c_str(), outcome.Reason.c_str());
      return false;
    case TFileOutcome::Refused:
      Say(stream, "%s: refused: %s\n", label.c_str(), outcome.Reason.c_str());
      return false;
    case TFileOutcome::NotMerged:
      Say(stream, "%s: not merged: %s\n", label.c_str(), outcome.Reason.c_str());
      return false;
    case TFileOutcome::Skipped:
      Say(stream, "%s: skipped: %s is there already\n", label.c_str(), outcome.Output.c_str());
      return true;
    case TFileOutcome::Pending:
      break;
  }
  Say(stream, "%s: not converted\n", label.c_str());
  return false;
}

}  // namespace

bool ReportOutcomes(std::FILE* stream, const TCliObserver& observer) {
  bool all = true;
  for (const TFileOutcome& outcome : observer.Outcomes()) all = PrintOutcome(stream, outcome.Input, outcome) && all;
  for (const TFileOutcome& outcome : observer.Refused()) all = PrintOutcome(stream, outcome.Input, outcome) && all;
  if (observer.Merge().State != TFileOutcome::Pending) all = PrintOutcome(stream, "merged", observer.Merge()) && all;
  if (stream != nullptr) std::fflush(stream);
  return all;
}

}  // namespace vexmora
