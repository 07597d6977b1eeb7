#pragma once

// The main window's logic without a window: the conversion list with its
// per-file settings and parallel lists, conversion runs, merging into one
// file, and the steps after a run. The Qt main window and the command-line
// program are views over one TAppCore; everything here runs in the main
// thread.
//
// Row i, settings entry i and entry i of each parallel list always belong
// together. While merging is on, one more row, the merge row, is the last
// row; it has no entry or list entries.
//
// A listed file holds no descriptor and no media library memory: its task is
// checked when the file is added (the engine opens the input and takes the
// options) and let go at once; a run makes each task when its turn comes, on
// one of ThreadCount() lanes, and lets it go when it ends. So a list may
// hold thousands of files.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/batch_progress.h"
#include "app/core/core_services.h"
#include "app/core/kept_outputs.h"
#include "app/core/list_row.h"
#include "app/core/log_sink.h"
#include "app/core/output_name_check.h"
#include "app/core/temporary_lock.h"
#include "component/task_runner.h"
#include "platform/bitmap.h"
#include "profiles/out_file_set.h"
#include "profiles/output_composition.h"
#include "profiles/profile_lists.h"

namespace vexmora {

// Merge kinds, as the merge kind box lists them.
inline constexpr int32_t MergeOutputFiles = 0;  // convert every file, then join the results
inline constexpr int32_t MergeInputFiles = 1;   // join the input files directly

// Sources of MergeFilesToOne.
inline constexpr int MergeSourceConverted = 0;
inline constexpr int MergeSourceInputs = 1;

// The component's progress interval of the main conversion component.
inline constexpr int ConversionProgressInterval = 1000;

struct TAddResult {
  bool Added = false;
  std::string Reason;  // why not, for a front end that reports per file
};

// An edit of a row that may be refused; a refused edit changed nothing.
struct TEditResult {
  bool Done = false;
  std::string Reason;  // why not
};

struct TRenameResult {
  TNameProblem Problem = TNameProblem::None;
  std::string Message;  // for the user; empty when renamed or nothing was typed
  bool Renamed() const { return Problem == TNameProblem::None; }
};

class TAppCore {
 public:
  // `profiles` is the loaded profile table; it must outlive the core.
  TAppCore(const TProfileTable& profiles, TEventLoop& loop);
  // Stops a run or merge still going; the observer hears nothing more.
  ~TAppCore();
  TAppCore(const TAppCore&) = delete;
  TAppCore& operator=(const TAppCore&) = delete;

  void SetObserver(TCoreObserver* observer) { FObserver = observer ? observer : &FNoObserver; }
  // The main-thread loop the core schedules on; listeners may use it too.
  TEventLoop& EventLoop() const { return FLoop; }
  void SetAfterConversionActions(TAfterConversionActions* actions) { FActions = actions; }
  void SetTimings(const TRunTimings& timings) { FTimings = timings; }
  // Names the file of every task's messages in the sink (may be null); the
  // sink must outlive the core.
  void SetLogSink(TLogSink* sink) { FLogSink = sink; }
  // Asked just before an output takes its final name: true when the program
  // is ending at once (a second interrupt), and the temporary goes instead.
  void SetEndingAtOnce(std::function<bool()> endingAtOnce) { FEndingAtOnce = std::move(endingAtOnce); }

  // Wizard mode: asked for every new entry before its task is made; false
  // discards the file. The probe holds the opened input.
  std::function<bool(TOutFileSet& entry, TCustomAVProbe& probe, int index)> ConfirmNewEntry;

  // Loads the converter's media libraries; false with the reason in LastErrMsg().
  bool LoadLibraries();
  const std::string& LastErrMsg() const { return FLastErrMsg; }

  TFFmpegVCL& Merger() { return FMerger; }  // KJFFmpegMerge

  // The realtime preview of running files: a tab per task, made by the
  // factory (main thread) with the task's first picture, for the row it
  // converts.
  void SetRealtimePreview(bool on);
  bool RealtimePreview() const { return FRealtimePreview; }
  std::function<std::unique_ptr<TPreviewer>(int row)> PreviewerFactory;
  // Pictures of the running files for a panel of the view: called in the
  // main thread with the row and the newest picture of its task; an empty
  // handler switches the pictures off.
  void SetPreviewPictures(std::function<void(int row, const TPreviewInfo& info)> onPicture);
  // Milliseconds between progress reports of a run's tasks.
  void SetProgressInterval(int milliseconds);

  // Settings of the main window.
  const std::string& OutputFolder() const { return FOutputFolder; }
  // The listed files are converted into it too (during a run, from the
  // rebuild after it on). A relative folder is taken from the current folder.
  void SetOutputFolder(const std::string& folder);
  bool PathExists() const;
  int32_t ThreadCount() const { return FThreadCount; }
  void SetThreadCount(int32_t count);
  int32_t ThreadPriority() const { return FThreadPriority; }
  void SetThreadPriority(int32_t priority);
  int32_t AfterConversionDoneMode() const { return FAfterConversionDoneMode; }
  void SetAfterConverterDone(int32_t mode);
  // The main window's profile boxes: new files take this selection.
  void SetProfileSelection(int32_t group, int32_t profile);
  int32_t ProfileGroup() const { return FProfileGroup; }
  int32_t ProfileIndex() const { return FProfileIndex; }

  // Rows.
  int RowCount() const { return static_cast<int>(FRows.size()); }
  int FileRowCount() const { return RowCount() - (FMergeRowShown ? 1 : 0); }
  bool IsMergeRow(int row) const { return FMergeRowShown && row == RowCount() - 1; }
  const TListRow& Row(int row) const { return FRows.at(static_cast<std::size_t>(row)); }
  TOutFileSet& Entry(int row) { return FEntries[static_cast<std::size_t>(row)]; }
  const TOutFileSet& Entry(int row) const { return FEntries[static_cast<std::size_t>(row)]; }
  // The parallel lists.
  const std::string& InFile(int row) const { return FInFileList.at(static_cast<std::size_t>(row)); }
  const std::string& OutFolder(int row) const { return FFolderList.at(static_cast<std::size_t>(row)); }
  const TOutFileEntry& OutFile(int row) const { return FOutFileList.at(static_cast<std::size_t>(row)); }
  const std::string& OutputKind(int row) const { return FOutFileAorV.at(static_cast<std::size_t>(row)); }
  // Where the row's output will be once the run is over; after a run, where it is.
  std::string FinalOutputPath(int row) const;
  // The row's task is converting in the current run.
  bool RowConverting(int row) const;

  // Adding (the add commands run these once per file; nothing is added while
  // busy). A local path is always opened as a file, whatever its name says
  // ("pipe:x.flv" in the current folder): the list holds it absolute.
  TAddResult AddFilesToList(const std::string& path);
  // The add window's error list: each refused path with why (the NotFlv text
  // for a file of another format).
  const std::vector<std::string>& AddErrors() const { return FAddErrors; }
  void ClearAddErrors() { FAddErrors.clear(); }
  // What a folder scan could not take joins the batch's refusals.
  void NoteAddError(const std::string& path, const std::string& reason) { FAddErrors.push_back(path + ": " + reason); }
  // The building blocks of adds and edits; not while busy.
  // Checks the task composed options make and appends its row; the row
  // index, or -1 after ShowError.
  int AddTaskToList(TInputOptions in, TComposedOutput out);
  // Checks the task and rewrites the existing `row` with it. On failure the
  // row stays as it was; false after ShowError.
  bool InsertTaskToList(int row, TInputOptions in, TComposedOutput out);
  // Composes the options of entry `row` from its profile, for an input
  // opened in the format its content shows. Throws ProfileFormatError.
  void ComposeOptions(int row, TInputOptions& in, TComposedOutput& out);
  // The output a file added now would get with the selected profile, without
  // the "_N" that a name already taken would add. Throws ProfileFormatError.
  std::string PlannedOutputPath(const std::string& input);
  // True when a row shows this output name (the path's file-name part).
  bool FileInList1(const std::string& path) const;
  // A row of a list kept from an earlier program: the entry as it was (its
  // output name included), its output going to `folder` (the output folder
  // when that is gone), done or waiting. Its file is checked as an added
  // one is, but nothing is shown or asked; empty, or why it cannot come back.
  std::string RestoreRow(const TOutFileSet& entry, const std::string& folder, bool done);

  // Editing.
  // Removes the given rows (any order, duplicates allowed); the merge row is skipped.
  void RemoveRows(std::vector<int> rows);
  void Clear();

  // List editing; nothing changes while busy.
  bool CanMoveUp(int row) const;
  bool CanMoveDown(int row) const;
  // Moves a file row one place with its entry and names.
  // False when it cannot move or its input cannot be opened any more.
  bool MoveUp(int row);
  bool MoveDown(int row);
  // The extension a rename keeps: a file row's temporary's, the merge row's own.
  std::string RenameExtension(int row) const;
  // Renames with what the user typed (no extension). Empty text changes nothing.
  TRenameResult RenameOutput(int row, const std::string& text);
  // Renames a row's output to a full name (with extension) after the checks:
  // no forbidden character or path, no file of that name in the folder, no
  // other row using it. A file row's entry keeps the name for later
  // compositions. A row's own current name is accepted as it is.
  TRenameResult SetOutputName(int row, const std::string& name);
  // An edit: entry `row` becomes `edited` (the option editor works on a copy)
  // and its task is checked again. When the input cannot be opened, or the
  // engine refuses the options, the row and entry stay as they were and
  // Reason says why (also given to ShowError when the engine refused).
  TEditResult ApplyEntry(int row, const TOutFileSet& edited);
  // Whether `edited` would make a task, before it is taken: for the entry of
  // file row `row`, or with row -1 for a file being added to the output
  // folder. Nothing changes and nothing is shown; Reason says why not. The
  // option editor asks this before it closes, so that a refused edit stays
  // on screen.
  TEditResult CheckEntry(int row, const TOutFileSet& edited);
  // Another profile for the given rows, each changed like an edit (a user's
  // output name keeps its stem and takes the new extension); for the merge
  // row the merged output takes the profile's extension. One result per row.
  std::vector<TEditResult> ChangeProfile(const std::vector<int>& rows, int32_t group, int32_t profile);

  // Temporaries and the rebuild after a run.
  // Deletes leftover temporary outputs directly in the output folder: files
  // named exactly as this program names its temporaries, not those of tasks
  // alive in this or another running instance, nor outputs kept because
  // they could not take a final name; the count.
  int DeleteTempFile();
  // The outputs kept under their temporary names; the program files give
  // it its list file.
  TKeptOutputs& KeptOutputs() { return FKeptOutputs; }
  // After a run: the rows get ready for the next one, in the output folder
  // chosen now.
  void ReLoadList();
  // For a program that must end at once: deletes the temporaries that the
  // running tasks and the merge write into, without waiting for them; the count.
  int DeleteRunningTemporaries();

  // Runs.
  // A run of the list, or with merge kind "inputs" the merge; false when
  // nothing can start (no rows, or already running). A run converts the
  // rows not done yet (Row(i).Done); when every row is done, or merging is
  // on, it converts all of them again.
  bool Start();
  void Pause();
  void Resume();
  // Stops the run or the merge, waiting for the workers.
  void StopAll();
  // Stops one row's task of a running conversion and lists it in the finished list.
  bool StopSelected(int row);
  bool Converting() const { return FConverting; }
  // Tasks of the current run that are converting now.
  int RunningTaskCount() const;
  // The whole run's files, percentage and time left (files of the list;
  // not for a merge).
  TBatchFigures BatchProgress() const;
  bool Merging() const { return FMerging; }
  bool Paused() const { return FPaused; }
  bool UserStopedAll() const { return FUserStopedAll; }
  // A run or merge, or a step armed after one, is still to come.
  bool Busy() const { return FConverting || FMerging || FPendingSteps > 0; }

  // Merging.
  bool MergeOn() const { return FMergeOn; }
  void SetMergeOn(bool on);
  int32_t MergeKind() const { return FMergeKind; }
  void SetMergeKind(int32_t kind);
  int32_t MergeProfile1() const { return FMergeProfile1; }
  int32_t MergeProfile2() const { return FMergeProfile2; }
  int64_t GetBitRateMerge(int32_t group, int32_t profile) const;
  // Full path of a free merged-output name; sets MergeProfile1/2.
  std::string GetSaveMergeFN(int32_t group, int32_t profile);
  // The merged output's extension; with `withOutput` also sets the merge
  // task's output for `name`. False in `ok` when that failed.
  std::string SaveMergeFile(const std::string& name, bool withOutput, bool* ok = nullptr);
  // False, with the reason in LastErrMsg, when the file is not joined.
  bool AddFilesToListMerge(const std::string& path);
  bool MergeFilesToOne(int source);
  void UpdateMergeRow();
  // The merged file the merge row names.
  std::string MergeOutputFile() const;
  // Files a merge of the list would leave out, each with why: those beyond
  // the number of inputs one task takes.
  std::vector<std::pair<std::string, std::string>> MergeInputsBeyondLimit() const;

 private:
  // One of the run's lanes: a component that runs one task at a time, made
  // when the task's turn comes and let go when it ends.
  struct TLane {
    std::unique_ptr<TFFmpegVCL> Component;
    int Row = -1;                  // the row it converts; -1 when idle
    bool TaskNoticeIn = false;     // the task's own end notice is in
    bool RunOverIn = false;        // the component's run-over notice is in
    TTerminateInfo TaskEnd;        // the task's end notice
    std::unique_ptr<TBitmap> Image;  // the overlay picture its task points at
    TTemporaryLock Lock;           // marks its temporary as in use until it has its final name
    int64_t RemainingSeconds = 0;  // how long its task has yet to run, as last reported
    int64_t ReadTo = -1;           // how far its task came, as last reported (µs)
    int64_t Length = -1;           // of how long
  };
  // What the check of a task found out for its row.
  struct TCheckedTask {
    TListRow Row;
    std::string Kind;  // the FOutFileAorV entry
  };

  // The list.
  const std::string& ProfileCell(int32_t group, int32_t profile) const;
  TListRow MakeRow(const TInputOptions& in, const TOutputOptions& out, TCustomAVProbe& probe) const;
  // `forcedFormat`: the input format the probe was told to use, if any.
  void ComposeEntryOptions(TOutFileSet& entry, const std::string& folder, const std::string& forcedFormat,
                           TInputOptions& in, TComposedOutput& out);
  bool CheckTask(const TInputOptions& in, TOutputOptions& out, TCheckedTask& checked);
  void AppendRow(const TInputOptions& in, const TOutputOptions& out, TCheckedTask checked);
  // The same without a word to the observer; false with the failure text.
  bool CheckTaskQuietly(const TInputOptions& in, TOutputOptions& out, TCheckedTask& checked, std::string& failure);
  bool BuildTask(TFFmpegVCL& component, const TInputOptions& in, TOutputOptions& out, TTemporaryLock& lock,
                 std::string& failure);
  void NameInLog(const TFFmpeg& task, const std::string& file);
  void ForgetInLog(const TFFmpeg& task);
  void SetParallelEntries(std::size_t at, bool insert, const std::string& inputFile, const TOutputOptions& out,
                          const std::string& kind);
  void EraseParallelEntries(std::size_t at);
  void EraseRow(int row);
  void AfterRowCountChange();
  bool MoveRow(int from, int to);
  TEditResult ChangeMergeProfile(int32_t group, int32_t profile);
  void PlaceRowOutput(int row);
  TTemporaryLock ReserveTemporary(std::string& path, std::string& failure) const;
  bool UsedByOtherRow(int row, const std::string& name) const;

  // Runs.
  TFFmpegVCL& MakeLaneComponent(int lane);
  void StartConvertList();
  // The rows the run converts, in order; marks them in FInRun.
  std::deque<int> TakeRunRows();
  // A row is done when its task finished and its output has its final name.
  void NoteRowDone(int row, const TTerminateInfo& info);
  void StartNextOnLane(int lane);
  bool StartRowOnLane(TLane& lane, int row, std::string& failure);
  int TasksBeside(const TLane& lane, int64_t ownSeconds) const;
  int64_t RowSeconds(int row) const;
  void ShareFreedLane();
  void GiveTaskOverlays(TFFmpeg& task, const TOutputOptions& out, TLane& lane);
  void OnLaneProgress(int laneIndex, const TProgressInfo& info);
  void OnLaneTerminate(int lane, const TTerminateInfo& info);
  TTemporaryLock ReleaseLane(TLane& lane);
  // `readShort`: the note of a file that ended before its length, or empty.
  void EndRow(int row, const TTerminateInfo& info, const std::string& readShort = {});
  void FinishRunWhenComplete();
  void ShowProgress(TListRow& row, TListCell tickCell, const TProgressInfo& info, bool unknownShown);
  void ResetTickCounters();
  void Arm(std::chrono::milliseconds delay, void (TAppCore::*step)());
  void ReLoadListStep();
  void ArmAfterDoneAndNotice();
  void FinishedStep();
  void AfterDoneStep();
  void CycleStepDone();

  // Merging.
  void BindMergerEvents();
  bool AddMergeRow();
  void RemoveMergeRow();
  void SetMergeTotals(TListRow& row, int32_t group, int32_t profile) const;
  void OnMergerProgress(const TProgressInfo& info);
  void OnMergerTerminate(const TTerminateInfo& info);
  void PlaceMergedOutput(const TTerminateInfo& info);
  // Tells the observer where an output ended up; one kept under its
  // temporary name is remembered so that no clean-up deletes it.
  void AnnouncePlacement(int row, const TPlacement& placement);
  bool EndingAtOnce() const;
  void MergeRunOver();

  const TProfileTable& FProfiles;
  TEventLoop& FLoop;
  TCoreObserver FNoObserver;
  TCoreObserver* FObserver = &FNoObserver;
  TAfterConversionActions* FActions = nullptr;
  TLogSink* FLogSink = nullptr;
  TRunTimings FTimings;
  std::string FLastErrMsg;

  std::string FOutputFolder;
  int32_t FThreadCount = 1;
  int32_t FThreadPriority = 2;
  int32_t FAfterConversionDoneMode = acNoAction;
  int32_t FProfileGroup = 0;
  int32_t FProfileIndex = 0;
  bool FRealtimePreview = false;
  std::function<void(int row, const TPreviewInfo& info)> FOnPreviewPicture;
  std::function<bool()> FEndingAtOnce;
  int FProgressInterval = ConversionProgressInterval;

  // The list and what is kept aligned with it.
  std::vector<TListRow> FRows;
  TOutFileSetList FEntries;
  std::vector<std::string> FInFileList;
  std::vector<std::string> FFolderList;
  std::vector<TOutFileEntry> FOutFileList;
  std::vector<std::string> FOutFileAorV;
  std::vector<std::string> FAddErrors;
  TTemporaryLock FMergeLock;
  TKeptOutputs FKeptOutputs;

  // Run state.
  bool FConverting = false;
  bool FMerging = false;
  bool FPaused = false;
  bool FUserStopedAll = false;
  std::deque<int> FPendingRows;  // rows whose turn has not come
  std::vector<bool> FInRun;      // by row: converted in the current run (not done before it)
  int FRunRowCount = 0;
  int FRowsEnded = 0;            // rows of the current run that ended
  std::chrono::steady_clock::time_point FRunStarted;
  int FPendingSteps = 0;         // armed steps after a run
  std::vector<int> FStoppedRows;  // in the order the user stopped them
  int FStartingRow = -1;          // the row whose task is being made, off the waiting list and on no lane yet

  // Merge state.
  bool FMergeOn = false;
  bool FMergeRowShown = false;
  int32_t FMergeKind = MergeInputFiles;
  int32_t FMergeProfile1 = 0;
  int32_t FMergeProfile2 = 0;
  bool FMergeRunOverReceived = false;
  bool FMergeNoticeHandled = false;
  std::string FMergeTemporary;  // what the merge writes into
  std::string FMergeFinalName;  // the name it takes when done
  TTerminateInfo FMergeEnd;     // the merge task's notice

  // Posted calls and timers check this before touching a destroyed core.
  std::shared_ptr<int> FAlive = std::make_shared<int>(0);

  // Declared last: destroyed first, so no task outlives the lists above.
  TFFmpegVCL FMerger;
  TFFmpegVCL FChecker;  // checks the tasks of files as they are added
  std::vector<std::unique_ptr<TLane>> FLanes;
};

}  // namespace vexmora
