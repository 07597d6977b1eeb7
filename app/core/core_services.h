#pragma once

// What the application core needs from its front end (the Qt main window or
// the command-line program): a main-thread event loop, the actions that may
// follow a run, and a listener for everything a view shows.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/core/output_placement.h"
#include "component/option_records.h"

namespace vexmora {

// Main-thread scheduling. The core runs all of its logic in the main thread;
// notices that arrive in other threads are posted here.
class TEventLoop {
 public:
  virtual ~TEventLoop() = default;
  // Any thread, never blocks: runs `call` soon in the main thread, calls in
  // the order they were posted.
  virtual void Post(std::function<void()> call) = 0;
  // Main thread: runs `call` once in the main thread after `delay`.
  virtual void SingleShot(std::chrono::milliseconds delay, std::function<void()> call) = 0;
};

// The after-conversion choices, in the order of the menu.
enum TAfterConversionMode : int {
  acNoAction,
  acOpenOutputFolder,
  acExit,
  acShutDown,
  acHibernate,
  acStandBy,
};

// The system side of the after-conversion action. The GUI opens the folder,
// closes its window and asks the session manager for the power actions; the
// command-line program and the tests put in their own. Called by the core;
// an action must not destroy the core before it returns (post the close).
class TAfterConversionActions {
 public:
  virtual ~TAfterConversionActions() = default;
  virtual void OpenFolder(const std::string& folder) = 0;
  virtual void ExitProgram() = 0;
  virtual void PowerOff() = 0;
  virtual void Hibernate() = 0;
  virtual void StandBy() = 0;
};

// Everything the core tells its view. Called in the main thread only.
class TCoreObserver {
 public:
  virtual ~TCoreObserver() = default;
  // Row notices come right after each single change, in order, so a view
  // that applies them one by one holds the core's rows at every notice and
  // keeps its selection on the rows it had selected.
  // A row now stands at `row`; the rows from there on moved down by one.
  virtual void RowInserted(int /*row*/) {}
  // The row at `row` is gone; the rows after it moved up by one.
  virtual void RowRemoved(int /*row*/) {}
  // Cells of one row changed (progress, times, sizes, names).
  virtual void RowChanged(int /*row*/) {}
  // The row at `from` now stands at `to`; the rows between shifted by one.
  virtual void RowMoved(int /*from*/, int /*to*/) {}
  // Every row may have changed (the list was cleared).
  virtual void ListReset() {}
  // Converting, merging, paused or the merge switch changed: re-evaluate the
  // commands.
  virtual void StateChanged() {}
  // A task could not be created ("File open error! …", "Cannot convert, error: …").
  virtual void ShowError(const std::string& /*text*/) {}
  // A task of a run or the merge ended with an exception.
  virtual void ShowWarning(const std::string& /*text*/) {}
  // A progress report of the task converting `row` (or of the merge, for the
  // merge row), right before the row's cells show it.
  virtual void TaskProgress(int /*row*/, const TProgressInfo& /*info*/) {}
  // The task of `row` started converting in a run.
  virtual void TaskStarted(int /*row*/) {}
  // A task of the conversion run ended (already handled by the core).
  virtual void TaskEnded(int /*row*/, const TTerminateInfo& /*info*/) {}
  // After TaskEnded: the row's output has its final name (OutputPlaced came
  // first), or there is none.
  virtual void RowEnded(int /*row*/) {}
  // The merge task ended, or a merge could not start (with Exception set).
  virtual void MergeEnded(const TTerminateInfo& /*info*/) {}
  // A produced output was given its final name (or could not be, Placed
  // false); `row` is the file row, or the merge row for the merged file.
  virtual void OutputPlaced(int /*row*/, const TPlacement& /*placement*/) {}
  // Before a merge starts: files that will not be merged, each with why.
  virtual void MergeLeavesOut(const std::vector<std::pair<std::string, std::string>>& /*files*/) {}
  // The end-of-run notice: the files stopped by the user when there are any,
  // otherwise the completion text.
  virtual void EndOfRunNotice(const std::vector<std::string>& /*finishedList*/,
                              const std::string& /*completionText*/) {}
  // A run or merge and every step it armed afterwards are over.
  virtual void RunCycleOver() {}
};

// Delays of the steps after a run.
struct TRunTimings {
  std::chrono::milliseconds ReLoadList{500};  // rebuild the list
  std::chrono::milliseconds Finished{100};    // end-of-run notice, after the rebuild
  std::chrono::milliseconds AfterDone{1000};  // after-conversion action, after the rebuild
};

}  // namespace vexmora
