#pragma once

// What became of every file of a command-line conversion: the observer that
// follows the core during the run, and the closing report.

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/cli/json_events.h"
#include "app/cli/progress_display.h"
#include "app/core/app_core.h"

namespace vexmora {

struct TFileOutcome {
  enum TState { Pending, Converted, Stopped, Failed, Refused, NotMerged, Skipped };
  std::string Input;   // as the command line named it
  std::string Output;  // where the output is
  TState State = Pending;
  std::string Reason;
  std::string MergeProblem;  // converted, but left out of the merge: why
  TLogCounts Messages;       // the libraries' errors and warnings while it converted
};

class TCliObserver : public TCoreObserver {
 public:
  // Counts each file's errors in `log`; a quiet observer shows no progress
  // and no messages.
  TCliObserver(TAppCore& core, TProgressDisplay& display, const TLogSink& log, bool quiet)
      : FCore(core), FDisplay(display), FLog(log), FQuiet(quiet) {}

  // Every event also as a JSON line (the progress display stays empty).
  void SetJson(const TJsonEvents* json) { FJson = json; }
  // A stopped file leaves no partial output under its final name, which a
  // later run with --skip-existing would take for a converted one.
  void SetDiscardStopped(bool discard) { FDiscardStopped = discard; }

  // Before the run: one pending outcome per file row, in row order, named as
  // the command line named the files.
  void ExpectRows(const std::vector<std::string>& givenNames);
  void Refuse(const std::string& input, const std::string& reason);
  // Left out: its output `output` is there already.
  void Skip(const std::string& input, const std::string& output);
  // The closing JSON line: how many files ended how.
  void EmitSummary() const;

  void RowChanged(int row) override;
  void TaskStarted(int row) override;
  void TaskProgress(int row, const TProgressInfo& info) override;
  void TaskEnded(int row, const TTerminateInfo& info) override;
  void RowEnded(int row) override;
  void MergeEnded(const TTerminateInfo& info) override;
  void OutputPlaced(int row, const TPlacement& placement) override;
  void MergeLeavesOut(const std::vector<std::pair<std::string, std::string>>& files) override;
  void RunCycleOver() override { FCycleOver = true; }

  bool CycleOver() const { return FCycleOver; }
  bool Quiet() const { return FQuiet; }
  // A line of the program's own, above the progress.
  void Message(const std::string& line) const { FDisplay.Message(line); }
  const std::vector<TFileOutcome>& Outcomes() const { return FOutcomes; }
  const std::vector<TFileOutcome>& Refused() const { return FRefused; }
  // The merged file's outcome; Pending when nothing was merged.
  const TFileOutcome& Merge() const { return FMerge; }
  // With the merge of the inputs the files share the merge's outcome.
  void ApplyInputMerge();

 private:
  static void Settle(TFileOutcome& outcome, const TTerminateInfo& info);
  TFileOutcome* OutcomeOfInput(const std::string& input);
  void ShowBatchLine();
  void EmitProgress(int row) const;
  void EmitEnd(const TFileOutcome& outcome) const;

  TAppCore& FCore;
  TProgressDisplay& FDisplay;
  const TLogSink& FLog;
  bool FQuiet;
  const TJsonEvents* FJson = nullptr;
  bool FDiscardStopped = false;
  std::map<int, int> FFps;  // by row: the newest speed
  int FProgressDue = -1;    // the row whose report is to be printed as JSON
  TProgressInfo FProgress;  // that report
  std::vector<TFileOutcome> FOutcomes;
  std::vector<TFileOutcome> FRefused;  // and the skipped files
  TFileOutcome FMerge;
  bool FCycleOver = false;
};

// Prints one line per file and the merged file (nothing without a stream);
// true when everything was converted or skipped.
bool ReportOutcomes(std::FILE* stream, const TCliObserver& observer);

}  // namespace vexmora
