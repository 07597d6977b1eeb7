#include "app/cli/cli_outcomes.h"

#include <filesystem>
#include <system_error>

namespace vexmora {

namespace fs = std::filesystem;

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
}

// Files show their place in the list; the merge row its merged file.
void TCliObserver::RowChanged(int row) {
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

bool Exists(const std::string& path) {
  std::error_code error;
  return !path.empty() && fs::exists(path, error);
}

// One line; true for a converted file.
bool PrintOutcome(std::FILE* stream, const std::string& label, const TFileOutcome& outcome) {
  switch (outcome.State) {
    case TFileOutcome::Converted:
      if (Exists(outcome.Output) && !outcome.MergeProblem.empty()) {
        std::fprintf(stream, "%s -> %s, not merged: %s\n", label.c_str(), outcome.Output.c_str(),
                     outcome.MergeProblem.c_str());
        return false;
      }
      if (Exists(outcome.Output)) {
        std::fprintf(stream, "%s -> %s%s\n", label.c_str(), outcome.Output.c_str(), MessagesNote(outcome).c_str());
        return true;
      }
      if (outcome.Output.empty())
        std::fprintf(stream, "%s: failed: no output was kept\n", label.c_str());
      else
        std::fprintf(stream, "%s: failed: the output %s is missing\n", label.c_str(), outcome.Output.c_str());
      return false;
    case TFileOutcome::Stopped:
      if (Exists(outcome.Output))
        std::fprintf(stream, "%s: stopped, partly converted -> %s\n", label.c_str(), outcome.Output.c_str());
      else
        std::fprintf(stream, "%s: stopped before it was converted\n", label.c_str());
      return false;
    case TFileOutcome::Failed:
      std::fprintf(stream, "%s: failed: %s\n", label.c_str(), outcome.Reason.c_str());
      return false;
    case TFileOutcome::Refused:
      std::fprintf(stream, "%s: refused: %s\n", label.c_str(), outcome.Reason.c_str());
      return false;
    case TFileOutcome::NotMerged:
      std::fprintf(stream, "%s: not merged: %s\n", label.c_str(), outcome.Reason.c_str());
      return false;
    case TFileOutcome::Pending:
      break;
  }
  std::fprintf(stream, "%s: not converted\n", label.c_str());
  return false;
}

}  // namespace

bool ReportOutcomes(std::FILE* stream, const TCliObserver& observer) {
  bool all = true;
  for (const TFileOutcome& outcome : observer.Outcomes()) all = PrintOutcome(stream, outcome.Input, outcome) && all;
  for (const TFileOutcome& outcome : observer.Refused()) all = PrintOutcome(stream, outcome.Input, outcome) && all;
  if (observer.Merge().State != TFileOutcome::Pending) all = PrintOutcome(stream, "merged", observer.Merge()) && all;
  std::fflush(stream);
  return all;
}

}  // namespace vexmora
