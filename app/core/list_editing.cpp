// Editing rows already in the list: moving, renaming, edits of the per-file
// settings and profile changes. A refused change leaves the row as it was.
#include <algorithm>
#include <filesystem>
#include <utility>

#include "app/core/app_core.h"
#include "app/core/merge_options.h"
#include "app/core/probe_closer.h"
#include "profiles/output_names.h"
#include "profiles/stream_copy_fit.h"

namespace vexmora {

namespace fs = std::filesystem;

namespace {

const std::string BusyReason = NameProblemText(TNameProblem::Busy, {});

template <typename T>
void SwapItems(std::vector<T>& items, int first, int second) {
  std::swap(items.at(static_cast<std::size_t>(first)), items.at(static_cast<std::size_t>(second)));
}

}  // namespace

bool TAppCore::CanMoveUp(int row) const { return !Busy() && row > 0 && row < FileRowCount(); }

bool TAppCore::CanMoveDown(int row) const { return !Busy() && row >= 0 && row + 1 < FileRowCount(); }

bool TAppCore::MoveUp(int row) { return CanMoveUp(row) && MoveRow(row, row - 1); }

bool TAppCore::MoveDown(int row) { return CanMoveDown(row) && MoveRow(row, row + 1); }

// The row takes its entry and names along; an input that cannot be opened
// any more does not move.
bool TAppCore::MoveRow(int from, int to) {
  TAVProbe& probe = FChecker.AVProbe();
  if (!probe.LoadFile(Entry(from).FileName)) return false;
  probe.CloseFile();
  FEntries.Exchange(static_cast<std::size_t>(from), static_cast<std::size_t>(to));
  SwapItems(FRows, from, to);
  SwapItems(FInFileList, from, to);
  SwapItems(FFolderList, from, to);
  SwapItems(FOutFileList, from, to);
  SwapItems(FOutFileAorV, from, to);
  FObserver->RowMoved(from, to);
  return true;
}

std::string TAppCore::RenameExtension(int row) const {
  return fs::path(Row(row)[TListCell::OutputName]).extension().string();
}

TRenameResult TAppCore::RenameOutput(int row, const std::string& text) {
  if (text.empty()) return {TNameProblem::Empty, {}};
  return SetOutputName(row, text + RenameExtension(row));
}

TRenameResult TAppCore::SetOutputName(int row, const std::string& name) {
  if (Busy()) return {TNameProblem::Busy, NameProblemText(TNameProblem::Busy, name)};
  TListRow& cells = FRows.at(static_cast<std::size_t>(row));
  if (name == cells[TListCell::OutputName]) return {};
  const std::string folder = IsMergeRow(row) ? FOutputFolder : OutFolder(row);
  const TNameCheck check{folder, [&](const std::string& candidate) { return UsedByOtherRow(row, candidate); }};
  const TNameProblem problem = CheckOutputName(name, check);
  if (problem != TNameProblem::None) return {problem, NameProblemText(problem, name)};
  cells[TListCell::OutputName] = name;
  cells.Done = false;  // its output is wanted under the new name
  if (!IsMergeRow(row)) Entry(row).OutputFileName = name;
  FObserver->RowChanged(row);
  return {};
}

// The edited entry is checked on a copy, so a refusal leaves the row and its
// entry untouched.
TEditResult TAppCore::ApplyEntry(int row, const TOutFileSet& edited) {
  if (Busy() || row < 0 || row >= FileRowCount()) return {false, BusyReason};
  const TLogSink::TFileScope logScope(FLogSink, edited.FileName);
  TAVProbe& probe = FChecker.AVProbe();
  if (!probe.LoadFile(edited.FileName)) return {false, probe.LastErrMsg()};
  const TProbeCloser closer(probe);
  TOutFileSet entry = edited;
  TInputOptions in;
  TComposedOutput composed;
  try {
    ComposeEntryOptions(entry, OutFolder(row), probe.ForceFormat(), in, composed);
  } catch (const std::exception& error) {
    return {false, error.what()};
  }
  const std::string refusal = StreamCopyRefusal(composed.Options, InputCodecsOf(probe.FileHandle()), FProfiles);
  if (!refusal.empty()) {
    FObserver->ShowError(fs::path(edited.FileName).filename().string() + ": " + refusal);
    return {false, refusal};
  }
  TOutFileSet previous = std::exchange(Entry(row), std::move(entry));
  if (InsertTaskToList(row, std::move(in), std::move(composed))) return {true, {}};
  Entry(row) = std::move(previous);
  return {false, FLastErrMsg};
}

TEditResult TAppCore::CheckEntry(int row, const TOutFileSet& edited) {
  if (Busy()) return {false, BusyReason};
  const bool listed = row >= 0 && row < FileRowCount();
  const TLogSink::TFileScope logScope(FLogSink, edited.FileName);
  // A probe of its own: the checker's may hold the file being added.
  TAVProbe probe;
  if (!probe.LoadFile(edited.FileName)) return {false, probe.LastErrMsg()};
  TOutFileSet entry = edited;
  TInputOptions in;
  TComposedOutput composed;
  try {
    ComposeEntryOptions(entry, listed ? OutFolder(row) : FOutputFolder, probe.ForceFormat(), in, composed);
  } catch (const std::exception& error) {
    return {false, error.what()};
  }
  probe.CloseFile();
  TCheckedTask checked;
  std::string failure;
  if (!CheckTaskQuietly(in, composed.Options, checked, failure)) return {false, failure};
  return {true, {}};
}

std::vector<TEditResult> TAppCore::ChangeProfile(const std::vector<int>& rows, int32_t group, int32_t profile) {
  std::vector<TEditResult> results;
  for (const int row : rows) {
    if (Busy() || row < 0 || row >= RowCount()) {
      results.push_back({false, BusyReason});
    } else if (IsMergeRow(row)) {
      results.push_back(ChangeMergeProfile(group, profile));
    } else {
      TOutFileSet edited = Entry(row);
      edited.cbxProfile1ItemIndex = group;
      edited.cbxProfile2ItemIndex = profile;
      results.push_back(ApplyEntry(row, edited));
    }
  }
  return results;
}

// The merged output keeps its name and takes the profile's extension.
TEditResult TAppCore::ChangeMergeProfile(int32_t group, int32_t profile) {
  std::string ext;
  try {
    ext = ComposeMergeOutput(ProfileCell(group, profile)).Ext;
  } catch (const std::exception& error) {
    return {false, error.what()};
  }
  FMergeProfile1 = group;
  FMergeProfile2 = profile;
  TListRow& cells = FRows.back();
  cells[TListCell::OutputName] = OutputNameStem(cells[TListCell::OutputName]) + ext;
  UpdateMergeRow();
  return {true, {}};
}

}  // namespace vexmora
