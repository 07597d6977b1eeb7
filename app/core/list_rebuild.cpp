// After a run: the temporaries become the final outputs and every task is made
// again, so the list can run once more; and the clean-up of temporaries left
// by a program that ended during a run.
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
    if (it->path().filename().string().rfind(TemporaryOutputPrefix, 0) != 0) continue;
    if (TemporaryInUse(it->path().string()) || IsKeptTemporary(it->path().string())) continue;
    if (fs::remove(it->path(), fileError)) ++deleted;
  }
  return deleted;
}

// An output its task produced takes its final name, never replacing a file
// already there; a task that failed leaves a broken file, and one that never
// ran an empty one, and both go.
void TAppCore::PlaceRowOutput(int row) {
  const TOutFileEntry& temporary = OutFile(row);
  std::error_code error;
  if (!fs::exists(temporary.Path, error)) return;
  if (!temporary.Produced || fs::is_empty(temporary.Path, error)) {
    fs::remove(temporary.Path, error);
    return;
  }
  TListRow& cells = FRows[static_cast<std::size_t>(row)];
  const std::string wanted = cells[TListCell::OutputName];
  const TPlacement placement = PlaceOutput(temporary.Path, OutFolder(row), wanted,
                                           [&](const std::string& name) { return UsedByOtherRow(row, name); });
  cells.Note = PlacementNote(wanted, placement);
  FObserver->OutputPlaced(row, placement);
}

// Re-creates every task with a new temporary. An input that cannot be
// opened any more, or whose task cannot be made, takes its row and entry
// with it (reported through RowDropped): a row without a task would break
// the alignment of rows and tasks.
bool TAppCore::ReAddFilesToList() {
  bool dropped = false;
  FileReLoading = true;
  TAVProbe& probe = FConverter.AVProbe();
  for (int row = 0; row < FileRowCount();) {
    const TLogSink::TFileScope logScope(FLogSink, Entry(row).FileName);
    std::string reason;
    if (!probe.LoadFile(Entry(row).FileName)) {
      reason = probe.LastErrMsg();
    } else {
      try {
        TInputOptions in;
        TComposedOutput out;
        ComposeOptions(row, probe, in, out);
        if (AddTaskToList(std::move(in), std::move(out)) < 0) reason = FLastErrMsg;
      } catch (const std::exception& error) {
        reason = error.what();
      }
      probe.CloseFile();
      if (reason.empty()) {
        ++row;
        continue;
      }
    }
    const std::string input = Entry(row).FileName;
    FEntries.Delete(static_cast<std::size_t>(row));
    FRows.erase(FRows.begin() + row);
    FObserver->RowRemoved(row);
    FObserver->RowDropped(input, reason.empty() ? "cannot be opened" : reason);
    dropped = true;
  }
  FileReLoading = false;
  return dropped;
}

void TAppCore::ReLoadList() {
  for (int task = 0; task < FConverter.TasksCount(); ++task) ForgetInLog(FConverter.GetTask(task));
  FConverter.ClearTasks();
  FTaskExtras.clear();
  for (int row = 0; row < FileRowCount(); ++row) {
    PlaceRowOutput(row);
    FRows[static_cast<std::size_t>(row)][TListCell::TempName] = fs::path(OutFile(row).Path).filename().string();
  }
  FInFileList.clear();
  FFolderList.clear();
  FOutFileList.clear();
  FOutFileAorV.clear();
  if (ReAddFilesToList()) AfterRowCountChange();
  for (int row = 0; row < FileRowCount(); ++row)
    FRows[static_cast<std::size_t>(row)][TListCell::TempName] = fs::path(OutFile(row).Path).filename().string();
  for (int row = 0; row < RowCount(); ++row) FObserver->RowChanged(row);
  FObserver->StateChanged();
}

}  // namespace vexmora
