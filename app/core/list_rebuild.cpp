// Where outputs end up: a finished task's output takes its final name, the
// list gets ready for the next run, and temporaries left by a program that
// ended during a run are cleaned up.
#include <filesystem>
#include <system_error>

#include "app/core/app_core.h"
#include "app/core/temporary_lock.h"
#include "profiles/output_names.h"

namespace vexmora {

namespace fs = std::filesystem;

int TAppCore::DeleteTempFile() {
  int deleted = 0;
  std::error_code error;
  for (fs::directory_iterator it(FOutputFolder, error), end; !error && it != end; it.increment(error)) {
    std::error_code fileError;
    if (!it->is_regular_file(fileError)) continue;
    if (!IsTemporaryOutputName(it->path().filename().string())) continue;
    if (FKeptOutputs.Holds(it->path().string())) continue;
    if (DeleteUnlockedTemporary(it->path().string())) ++deleted;
  }
  return deleted;
}

// An output its task produced takes its final name, never replacing a file
// already there; a task that failed leaves a broken file, and one that never
// ran an empty one, and both go. An output that is gone is a failure of the
// row, never a success.
void TAppCore::PlaceRowOutput(int row) {
  const TOutFileEntry& temporary = OutFile(row);
  if (temporary.Path.empty()) return;  // its task never started
  TListRow& cells = FRows[static_cast<std::size_t>(row)];
  const std::string wanted = cells[TListCell::OutputName];
  std::error_code error;
  TPlacement placement;
  if (!fs::exists(temporary.Path, error)) {
    if (!temporary.Produced) return;
    placement = LostOutput(temporary.Path);
  } else if (!temporary.Produced || fs::is_empty(temporary.Path, error) || EndingAtOnce()) {
    fs::remove(temporary.Path, error);
    return;
  } else {
    placement = PlaceOutput(temporary.Path, OutFolder(row), wanted,
                            [&](const std::string& name) { return UsedByOtherRow(row, name); });
  }
  // The row names the file as it is on disk; an output without a final name failed.
  cells.WrittenName = placement.Name;
  if (!placement.Placed) cells.Outcome = TRowOutcome::Failed;
  const std::string note = PlacementNote(wanted, placement);
  if (!note.empty()) cells.Note = cells.Note.empty() ? note : cells.Note + " " + note;
  // Where a merge finds it; a lost output has nothing to join.
  FOutFileList[static_cast<std::size_t>(row)] = TOutFileEntry{placement.Path, !placement.Path.empty()};
  AnnouncePlacement(row, placement);
}

bool TAppCore::EndingAtOnce() const { return FEndingAtOnce && FEndingAtOnce(); }

void TAppCore::AnnouncePlacement(int row, const TPlacement& placement) {
  if (!placement.Placed && !placement.Path.empty()) FKeptOutputs.Add(placement.Path);
  FObserver->OutputPlaced(row, placement);
}

int TAppCore::DeleteRunningTemporaries() {
  std::vector<std::string> temporaries;
  for (const auto& lane : FLanes)
    if (lane->Row >= 0) temporaries.push_back(OutFile(lane->Row).Path);
  if (FMerging) temporaries.push_back(FMergeTemporary);
  int deleted = 0;
  for (const std::string& path : temporaries) {
    std::error_code error;
    if (!path.empty() && fs::remove(path, error)) ++deleted;
  }
  return deleted;
}

// Nothing is made again: each task is made when its turn comes. The rows
// forget their last run and take the output folder chosen now.
void TAppCore::ReLoadList() {
  const std::string folder = WithTrailingSeparator(FOutputFolder);
  for (int row = 0; row < FileRowCount(); ++row) {
    FFolderList[static_cast<std::size_t>(row)] = folder;
    FOutFileList[static_cast<std::size_t>(row)] = TOutFileEntry{};
    FRows[static_cast<std::size_t>(row)][TListCell::TempName].clear();
  }
  for (int row = 0; row < RowCount(); ++row) FObserver->RowChanged(row);
  FObserver->StateChanged();
}

}  // namespace vexmora
