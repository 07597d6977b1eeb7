// Rows done and rows brought back: a run leaves out the rows converted
// already, and the rows of a list kept from an earlier program come back
// as they were.
#include <filesystem>
#include <system_error>

#include "app/core/app_core.h"
#include "app/core/probe_closer.h"
#include "profiles/language_texts.h"
#include "profiles/output_names.h"
#include "profiles/stream_copy_fit.h"

namespace vexmora {

namespace fs = std::filesystem;

std::deque<int> TAppCore::TakeRunRows() {
  std::deque<int> rows;
  for (int row = 0; row < FileRowCount(); ++row)
    if (FMergeOn || !Row(row).Done) rows.push_back(row);  // a merge joins what this run makes
  if (rows.empty())
    for (int row = 0; row < FileRowCount(); ++row) rows.push_back(row);
  FInRun.assign(static_cast<std::size_t>(FileRowCount()), false);
  for (const int row : rows) {
    FInRun[static_cast<std::size_t>(row)] = true;
    FRows[static_cast<std::size_t>(row)].Done = false;
  }
  return rows;
}

// An output kept under its temporary name, or none at all, leaves the row
// to be converted again.
void TAppCore::NoteRowDone(int row, const TTerminateInfo& info) {
  const std::string& output = OutFile(row).Path;
  std::error_code error;
  FRows[static_cast<std::size_t>(row)].Done = info.Finished && !info.Exception && !output.empty() &&
                                              !IsTemporaryOutputName(fs::path(output).filename().string()) &&
                                              fs::is_regular_file(output, error);
}

std::string TAppCore::RestoreRow(const TOutFileSet& entry, const std::string& folder, bool done) {
  if (Busy()) return entry.FileName + ": files cannot be added while converting";
  const TLogSink::TFileScope logScope(FLogSink, entry.FileName);
  TAVProbe& probe = FChecker.AVProbe();
  if (!probe.LoadFile(entry.FileName)) return probe.LastErrMsg();
  const TProbeCloser closer(probe);
  // The file may have been replaced by another since.
  if (probe.GetFormatName() != "flv") return entry.FileName + ": " + LanguageTexts().Dialog.NotFlv;
  std::error_code error;
  const std::string outputFolder = fs::is_directory(folder, error) ? folder : FOutputFolder;
  const int index = static_cast<int>(FEntries.Add(entry));
  TInputOptions in;
  TComposedOutput out;
  std::string failure;
  try {
    ComposeEntryOptions(Entry(index), outputFolder, probe.ForceFormat(), in, out);
    failure = StreamCopyRefusal(out.Options, InputCodecsOf(probe.FileHandle()), FProfiles);
  } catch (const std::exception& composing) {
    failure = composing.what();
  }
  TCheckedTask checked;
  if (failure.empty() && CheckTaskQuietly(in, out.Options, checked, failure)) {
    checked.Row.Done = done;
    if (done) checked.Row[TListCell::ProgressText] = "100";
    AppendRow(in, out.Options, std::move(checked));
    return {};
  }
  FEntries.Delete(static_cast<std::size_t>(index));
  return entry.FileName + ": " + failure;
}

}  // namespace vexmora
