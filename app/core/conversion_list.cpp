// The conversion list: adding files, checking their tasks, their rows,
// removing and clearing, and the names of the outputs.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "app/core/app_core.h"
#include "app/core/list_formats.h"
#include "app/core/probe_closer.h"
#include "medialib/file_size_and_dates.h"
#include "profiles/language_texts.h"
#include "profiles/output_names.h"
#include "profiles/profile_options.h"
#include "profiles/program_settings.h"
#include "profiles/stream_copy_fit.h"

namespace vexmora {

namespace fs = std::filesystem;

namespace {

std::string FileNamePart(const std::string& path) { return fs::path(path).filename().string(); }

// Relative paths are taken from the current folder; an absolute path starts
// with "/", which the media libraries never read as an address.
std::string AbsolutePath(const std::string& path) {
  // The error_code form does not throw on a file system error; the path is then used as given.
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  return error ? path : absolute.string();
}

}  // namespace

TAppCore::TAppCore(const TProfileTable& profiles, TEventLoop& loop) : FProfiles(profiles), FLoop(loop) {
  BindMergerEvents();
}

TAppCore::~TAppCore() {
  // Posted terminate notices and armed steps hold weak pointers to FAlive. Once it is gone they
  // return without touching this object, so it goes before anything is stopped.
  FAlive.reset();
  // Events raised while the lanes and the merger stop go to the empty observer, not to one that
  // may be going away itself.
  FObserver = &FNoObserver;
  for (const auto& lane : FLanes)
    if (lane->Row >= 0) lane->Component->Stop(true);
  if (FMerging) FMerger.Stop(true);
}

bool TAppCore::LoadLibraries() {
  if (FChecker.LoadAVLib("")) return true;
  FLastErrMsg = FChecker.LastErrMsg();
  return false;
}

// Rows listed already follow the new folder; during a run they take it at
// the rebuild after the run.
void TAppCore::SetOutputFolder(const std::string& folder) {
  // An empty folder is kept empty, not resolved against the current folder, so PathExists can
  // still tell that none is set.
  FOutputFolder = folder.empty() ? folder : AbsolutePath(folder);
  if (Busy()) return;
  for (std::string& rowFolder : FFolderList) rowFolder = WithTrailingSeparator(FOutputFolder);
}

bool TAppCore::PathExists() const {
  // A folder that cannot be examined counts as missing; the error_code form keeps that from
  // becoming an exception.
  std::error_code error;
  return !FOutputFolder.empty() && fs::is_directory(FOutputFolder, error);
}

// The count is an upper limit for the lanes: StartConvertList makes no more of them than there are
// rows to convert.
void TAppCore::SetThreadCount(int32_t count) { FThreadCount = std::clamp(count, 1, MaxThreadCount); }

void TAppCore::SetThreadPriority(int32_t priority) { FThreadPriority = std::clamp(priority, 0, 3); }

void TAppCore::SetAfterConverterDone(int32_t mode) {
  // A mode outside the known range is ignored and the previous one stays, unlike the thread
  // settings, which are clamped.
  if (mode >= acNoAction && mode <= acStandBy) FAfterConversionDoneMode = mode;
}

void TAppCore::SetProfileSelection(int32_t group, int32_t profile) {
  // The pair is not checked here. One that names no profile shows up when options are composed, as
  // the exception from ProfileCell.
  FProfileGroup = group;
  FProfileIndex = profile;
}

const std::string& TAppCore::ProfileCell(int32_t group, int32_t profile) const {
  const std::string& cell = FProfiles.Cell(group, profile);
  // An empty cell stands for a missing profile. AddFilesToList and StartRowOnLane catch the
  // exception and turn it into a reason; PlannedOutputPath lets it through to its caller.
  if (cell.empty())
    throw ProfileFormatError("There is no profile " + std::to_string(profile) + " in group " +
                             std::to_string(group) + ".");
  return cell;
}

std::string TAppCore::FinalOutputPath(int row) const {
  if (IsMergeRow(row)) return MergeOutputFile();
  const TListRow& cells = Row(row);
  // The planned name serves until the output has taken its final one. The two can differ, so
  // WrittenName wins once it is set.
  return OutFolder(row) + (cells.WrittenName.empty() ? cells[TListCell::OutputName] : cells.WrittenName);
}

bool TAppCore::UsedByOtherRow(int row, const std::string& name) const {
  // Names are compared without their folders, and the row itself is skipped so that it does not
  // clash with its own name.
  for (int other = 0; other < RowCount(); ++other)
    if (other != row && Row(other)[TListCell::OutputName] == name) return true;
  return false;
}

bool TAppCore::FileInList1(const std::string& path) const {
  // Only the last part of the path counts: "/a/x.mp4" matches a row whose output is "x.mp4" in
  // another folder.
  const std::string name = FileNamePart(path);
  return std::any_of(FRows.begin(), FRows.end(),
                     [&](const TListRow& row) { return row[TListCell::OutputName] == name; });
}

void TAppCore::ComposeOptions(int row, TInputOptions& in, TComposedOutput& out) {
  // The row's own folder is used, not FOutputFolder, because the two can differ while a run is on.
  ComposeEntryOptions(Entry(row), OutFolder(row), std::string(), in, out);
}

void TAppCore::ComposeEntryOptions(TOutFileSet& entry, const std::string& folder, const std::string& forcedFormat,
                                   TInputOptions& in, TComposedOutput& out) {
  // The profile is looked up first, so a missing one throws before `in` or `out` is changed. Both
  // compositions then get the same clip state.
  const std::string& cell = ProfileCell(entry.cbxProfile1ItemIndex, entry.cbxProfile2ItemIndex);
  const TClipState clip = ClipStateOf(entry);
  in = ComposeInputOptions(entry.FileName, forcedFormat, clip);
  out = ComposeOutputOptions(entry, cell, clip, {folder, [this](const std::string& name) { return FileInList1(name); }});
}

std::string TAppCore::PlannedOutputPath(const std::string& input) {
  // This entry is a local one: planning a path adds nothing to FEntries or to the rows.
  TOutFileSet entry = NewOutFileSet(AbsolutePath(input), FProfileGroup, FProfileIndex);
  // A name the entry carries keeps its stem and takes the profile's ending.
  entry.OutputFileName = FileNamePart(input);
  TInputOptions in;
  TComposedOutput out;
  ComposeEntryOptions(entry, FOutputFolder, std::string(), in, out);
  return out.Options.FinalFileName;
}

TAddResult TAppCore::AddFilesToList(const std::string& given) {
  const std::string path = AbsolutePath(given);
  TAddResult result;
  if (Busy()) {
    result.Reason = "files cannot be added while converting";
    return result;
  }
  const TLogSink::TFileScope logScope(FLogSink, path);
  TAVProbe& probe = FChecker.AVProbe();
  if (!probe.LoadFile(path)) {
    // The probe's text names the file itself; the add window names it as given.
    result.Reason = probe.LastErrMsg();
    // Searching from position 0 tests for a prefix only. For "a.flv" given and "/v/a.flv: no
    // header" reported, the list gets "a.flv: no header"; the 2 skips the colon and the space.
    const bool named = result.Reason.rfind(path + ": ", 0) == 0;
    FAddErrors.push_back(given + ": " + (named ? result.Reason.substr(path.size() + 2) : result.Reason));
    return result;
  }
  const TProbeCloser closer(probe);
  // Inputs must be Flash Video; the demuxer's short name says so.
  if (probe.GetFormatName() != "flv") {
    result.Reason = LanguageTexts().Dialog.NotFlv;
    FAddErrors.push_back(given + ": " + result.Reason);
    return result;
  }
  // The entry is added before its row exists, so that the confirmation and the composition can
  // work on it. Until AppendRow the entries are one ahead of the rows, and the failure returns
  // below go through discard to bring them level again.
  const int index = static_cast<int>(FEntries.Add(NewOutFileSet(path, FProfileGroup, FProfileIndex)));
  auto discard = [&](const std::string& reason) {
    FEntries.Delete(static_cast<std::size_t>(index));
    result.Reason = reason;
    return result;
  };
  // Without a callback the file counts as confirmed. The options are composed afterwards, from the
  // entry as the callback leaves it.
  if (ConfirmNewEntry && !ConfirmNewEntry(Entry(index), probe, index)) return discard("not confirmed");
  TInputOptions in;
  TComposedOutput out;
  try {
    ComposeEntryOptions(Entry(index), FOutputFolder, probe.ForceFormat(), in, out);
  } catch (const std::exception& error) {
    // Shown at once through the observer and not put in FAddErrors, unlike the refusals that are
    // collected for the add window.
    FObserver->ShowError(error.what());
    return discard(error.what());
  }
  // A file a profile that keeps its streams cannot take goes into the add
  // window's list with its reason, like a file that is no Flash Video.
  const std::string refusal = StreamCopyRefusal(out.Options, InputCodecsOf(probe.FileHandle()), FProfiles);
  if (!refusal.empty()) {
    FAddErrors.push_back(given + ": " + refusal);
    return discard(refusal);
  }
  // CheckTask has already shown the failure and left its text in FLastErrMsg, so it is only passed
  // on here.
  if (AddTaskToList(std::move(in), std::move(out)) < 0) return discard(FLastErrMsg);
  result.Added = true;
  return result;
}

// The temporary is created and locked here: a name another program took
// since the composition looked gives way to the next free one, so two
// programs never write into one temporary, and no clean-up deletes it.
TTemporaryLock TAppCore::ReserveTemporary(std::string& path, std::string& failure) const {
  const std::string folder = fs::path(path).parent_path().string();
  const std::string name = FileNamePart(path);
  // The empty lock comes back with no failure text, so BuildTask goes on and writes to the path
  // without a lock.
  if (name.rfind(TemporaryOutputPrefix, 0) != 0) return {};  // not one of ours
  std::string ext = name.substr(std::string(TemporaryOutputPrefix).size());
  // Drops the number after the prefix and keeps the ending: "12.mp4" becomes ".mp4".
  // TemporaryOutputPath can then build another name of the same kind.
  ext.erase(0, ext.find_first_not_of("0123456789"));
  TTemporaryLock lock = TTemporaryLock::Create(path, [&] { return TemporaryOutputPath(folder, ext); });
  if (!lock.Holds()) failure = "Cannot convert, error: " + folder + ": " + std::strerror(errno);
  return lock;
}

// Makes a task in `component` (which holds no other) from the options: the
// engine opens the input and creates the output in the temporary `lock`
// keeps. False with the failure text, the temporary gone again.
bool TAppCore::BuildTask(TFFmpegVCL& component, const TInputOptions& in, TOutputOptions& out, TTemporaryLock& lock,
                         std::string& failure) {
  // `failure` must be empty on entry, since any text in it is read as a failed reservation. The
  // path in `out` may come back changed, so callers must take the temporary's name from `out`
  // afterwards.
  lock = ReserveTemporary(out.FileName, failure);
  if (!failure.empty()) return false;
  // The engine works on a copy, so `in` stays as composed and the log gets the name from it.
  TInputOptions input = in;
  const int task = component.AddTask(input.FileName, &input);
  if (task < 0) {
    failure = "File open error! " + component.LastErrMsg();
  } else if (!component.SetOutputFile(task, out.FileName, &out)) {
    // The message is taken before the task is removed, while it is still the one SetOutputFile
    // left.
    failure = "Cannot convert, error: " + component.LastErrMsg();
    component.RemoveTask(task);
  } else {
    NameInLog(component.GetTask(task), in.FileName);
    return true;
  }
  std::error_code error;
  // Only an empty file is deleted, so an output that already has content survives. A missing file
  // sets the error and is skipped. The lock is given up after the removal, so the name stays
  // reserved until then.
  if (fs::is_empty(out.FileName, error)) fs::remove(out.FileName, error);
  lock = TTemporaryLock();
  return false;
}

bool TAppCore::CheckTask(const TInputOptions& in, TOutputOptions& out, TCheckedTask& checked) {
  // The outer form for callers that want the user told: it stores the text in FLastErrMsg and
  // shows it, while CheckTaskQuietly does neither.
  std::string failure;
  if (CheckTaskQuietly(in, out, checked, failure)) return true;
  FLastErrMsg = failure;
  FObserver->ShowError(failure);
  return false;
}

// Every check the task makes when it is built, then the task goes again:
// the row keeps what the probe read, and no descriptor.
bool TAppCore::CheckTaskQuietly(const TInputOptions& in, TOutputOptions& out, TCheckedTask& checked,
                                std::string& failure) {
  // Held until the return, so the temporary is still locked when it is deleted at the end.
  TTemporaryLock lock;
  if (!BuildTask(FChecker, in, out, lock, failure)) return false;
  TFFmpeg& task = FChecker.GetTask(0);
  TCustomAVProbe& probe = task.InputProbe(0);
  // The row must be made while the task exists, since the probe it reads belongs to the task that
  // ClearTasks removes.
  checked.Row = MakeRow(in, out, probe);
  checked.Row[TListCell::TempName].clear();  // a run makes the temporary
  // "0" is an output without video, whatever the input; otherwise "2" is an input read as image2
  // and "1" any other.
  checked.Kind = out.DisableVideo ? "0" : probe.GetFormatName() == "image2" ? "2" : "1";
  // The log knows the task by its address, so it must forget it before the task is freed and the
  // address can be used again.
  ForgetInLog(task);
  FChecker.ClearTasks();
  std::error_code error;
  if (fs::is_empty(out.FileName, error)) fs::remove(out.FileName, error);
  return true;
}

TListRow TAppCore::MakeRow(const TInputOptions& in, const TOutputOptions& out, TCustomAVProbe& probe) const {
  using enum TListCell;
  const TFileStreamInfo info = probe.GetFileStreamInfo();
  // Duration is in microseconds and is cut to whole seconds: 125900000 gives 125. A negative,
  // unknown duration counts as 0.
  const int64_t fullSeconds = std::max<int64_t>(info.Duration, 0) / 1000000;
  int64_t fileSize = probe.FileSize();
  // A negative size from the probe means it has none; the file system is asked instead, and 0
  // stands if that fails too.
  if (fileSize < 0) fileSize = std::max<int64_t>(GetFileSize(in.FileName), 0);
  const bool clipped = out.EnableCliped != 0;
  const int64_t seconds = clipped ? out.TimeLength / 1000000 : fullSeconds;
  const double outputBitRate = std::max(out.VideoBitrate, 0) + std::max(out.AudioBitrate, 0);

  TListRow row;
  row.Caption = FileNamePart(in.FileName);
  row[DurationText] = FormatDuration(seconds);
  // The file's size covers the whole input, so a clip's share is worked out from its length and
  // the bit rate: 60 seconds at 1000000 give about 7.32.
  row[InputSizeText] = clipped ? SizeText(static_cast<double>(seconds) * std::max(info.BitRate, 0) / 8 / 1000 / 1024)
                               : SizeText(BytesToMiB(fileSize));
  row[OutputName] = FileNamePart(out.FinalFileName);
  row[ProgressText] = "";
  row[TimesText] = "00:00/00:00";
  row[OutputSizeText] = EstimatedSizeText(static_cast<double>(seconds) * outputBitRate / 8 / 1000 / 1024);
  // Progress overwrites the size cell with the size written so far; StartConvertList puts this
  // copy back before the next run.
  row.EstimatedSize = row[OutputSizeText];
  row[TempName] = FileNamePart(out.FileName);
  // The full length and size are kept beside the clipped ones above, and are the same whether or
  // not a clip is set.
  row[FullDurationText] = FormatDuration(fullSeconds);
  row[FullInputSizeText] = SizeText(BytesToMiB(fileSize));
  row[TickCount] = ZeroCell;
  return row;
}

// The row's temporary is not known before its task starts.
void TAppCore::SetParallelEntries(std::size_t at, bool insert, const std::string& inputFile,
                                  const TOutputOptions& out, const std::string& kind) {
  // Stored with its separator, the same form SetOutputFolder writes to this list.
  const std::string folder = WithTrailingSeparator(fs::path(out.FileName).parent_path().string());
  // Replacing a row also resets its FOutFileList entry, because an earlier output belonged to the
  // old options.
  if (!insert) {
    FInFileList[at] = inputFile;
    FFolderList[at] = folder;
    FOutFileList[at] = TOutFileEntry{};
    FOutFileAorV[at] = kind;
    return;
  }
  // `at` may equal the size of the lists, which appends; AppendRow uses it that way.
  const auto offset = static_cast<std::ptrdiff_t>(at);
  FInFileList.insert(FInFileList.begin() + offset, inputFile);
  FFolderList.insert(FFolderList.begin() + offset, folder);
  FOutFileList.insert(FOutFileList.begin() + offset, TOutFileEntry{});
  FOutFileAorV.insert(FOutFileAorV.begin() + offset, kind);
}

void TAppCore::EraseParallelEntries(std::size_t at) {
  // The lists share one index per file row, so all four lose the same position together; one left
  // out would pair later rows with the wrong file.
  const auto offset = static_cast<std::ptrdiff_t>(at);
  FInFileList.erase(FInFileList.begin() + offset);
  FFolderList.erase(FFolderList.begin() + offset);
  FOutFileList.erase(FOutFileList.begin() + offset);
  FOutFileAorV.erase(FOutFileAorV.begin() + offset);
}

int TAppCore::AddTaskToList(TInputOptions in, TComposedOutput composed) {
  TCheckedTask checked;
  if (!CheckTask(in, composed.Options, checked)) return -1;
  AppendRow(in, composed.Options, std::move(checked));
  // Counted in file rows, because a merge row may follow the new one.
  return FileRowCount() - 1;
}

void TAppCore::AppendRow(const TInputOptions& in, const TOutputOptions& out, TCheckedTask checked) {
  // The merge row stays last and its totals include the new file.
  const bool wasMerging = FMergeOn;
  // With the merge row gone, push_back puts the new row right after the other file rows, at the
  // index its parallel entries take. If the merge row cannot be made again, merging is switched
  // off.
  if (wasMerging) RemoveMergeRow();
  FRows.push_back(std::move(checked.Row));
  SetParallelEntries(FInFileList.size(), true, in.FileName, out, checked.Kind);
  FObserver->RowInserted(RowCount() - 1);
  if (wasMerging && !AddMergeRow()) FMergeOn = false;
  FObserver->StateChanged();
}

bool TAppCore::InsertTaskToList(int row, TInputOptions in, TComposedOutput composed) {
  if (row < 0 || row >= FileRowCount()) throw std::out_of_range("No file row " + std::to_string(row));
  TCheckedTask checked;
  // The check comes before anything is replaced, so a failure leaves the old row as it was.
  if (!CheckTask(in, composed.Options, checked)) return false;
  FRows[static_cast<std::size_t>(row)] = std::move(checked.Row);
  SetParallelEntries(static_cast<std::size_t>(row), false, in.FileName, composed.Options, checked.Kind);
  FObserver->RowChanged(row);
  UpdateMergeRow();
  FObserver->StateChanged();
  return true;
}

void TAppCore::EraseRow(int row) {
  // Entry, parallel lists and row go before the observer hears of it, so it finds them in step.
  // Rows behind the erased one move up by one.
  FEntries.Delete(static_cast<std::size_t>(row));
  EraseParallelEntries(static_cast<std::size_t>(row));
  FRows.erase(FRows.begin() + row);
  FObserver->RowRemoved(row);
  AfterRowCountChange();
}

void TAppCore::AfterRowCountChange() {
  if (!FMergeOn) return;
  // A merge needs two files: removing one of two leaves a single file and ends merging, while
  // removing one of three only updates the merge row.
  if (FileRowCount() <= 1) {
    RemoveMergeRow();
    FMergeOn = false;
  } else {
    UpdateMergeRow();
  }
}

void TAppCore::NameInLog(const TFFmpeg& task, const std::string& file) {
  // Attribute and Forget must get the same pointer for one task, so both calls convert to the same
  // base class.
  if (FLogSink != nullptr) FLogSink->Attribute(static_cast<const TCustomFFmpeg*>(&task), file);
}

void TAppCore::ForgetInLog(const TFFmpeg& task) {
  if (FLogSink != nullptr) FLogSink->Forget(static_cast<const TCustomFFmpeg*>(&task));
}

void TAppCore::RemoveRows(std::vector<int> rows) {
  if (Busy()) return;
  // Going from the highest index down keeps the remaining ones valid: for 1 and 3, removing 3
  // first leaves row 1 in place.
  std::sort(rows.begin(), rows.end(), std::greater<int>());
  // Given {2, 2}, a second pass would erase the row that had just moved up to 2. Sorting has put
  // equal indices side by side, as std::unique needs.
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  for (const int row : rows) {
    if (row < 0 || row >= FileRowCount()) continue;  // the merge row is only deselected
    EraseRow(row);
  }
  // Sent once for the whole selection, after the last row is gone.
  FObserver->StateChanged();
}

void TAppCore::Clear() {
  if (Busy()) return;
  // The merge row goes first, while the file rows are still there. The entries, rows and parallel
  // lists are then emptied together, and the observer gets one reset instead of a notice per file
  // row.
  RemoveMergeRow();
  FMergeOn = false;
  FInFileList.clear();
  FFolderList.clear();
  FOutFileList.clear();
  FOutFileAorV.clear();
  FEntries.Clear();
  FRows.clear();
  FObserver->ListReset();
  FObserver->StateChanged();
}

}  // namespace vexmora
