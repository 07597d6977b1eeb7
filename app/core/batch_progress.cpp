/*
 * Turns the state of a conversion run into a share done, a time left and the text that shows them.
 * BatchProgress reduces the file rows to a length, a part done and an ended flag; BatchFigures
 * weighs these, and the text functions format the result. Row states come from FPendingRows,
 * FStartingRow and the lanes at the moment of the call.
 */
#include "app/core/batch_progress.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <string>

#include "app/core/app_core.h"
#include "app/core/list_formats.h"

namespace vexmora {

TBatchFigures BatchFigures(const std::vector<TBatchRow>& rows, double elapsedSeconds) {
  TBatchFigures figures;
  figures.Files = static_cast<int>(rows.size());
  double known = 0;
  int knownCount = 0;
  for (const TBatchRow& row : rows) {
    if (row.Ended) ++figures.FilesEnded;
    if (row.Seconds > 0) {
      known += static_cast<double>(row.Seconds);
      ++knownCount;
    }
  }
  if (rows.empty()) return figures;
  // Lengths of 100 and 300 seconds give a third file of unknown length the weight 200; with no
  // length known, each file weighs 1. The total is therefore above zero when it divides below.
  const double unknownWeight = knownCount > 0 ? known / knownCount : 1.0;
  double total = 0;
  double done = 0;
  for (const TBatchRow& row : rows) {
    const double weight = row.Seconds > 0 ? static_cast<double>(row.Seconds) : unknownWeight;
    total += weight;
    done += row.Ended ? weight : weight * std::clamp(row.Done, 0.0, 1.0);
  }
  const bool allEnded = figures.FilesEnded == figures.Files;
  // With the first of those three ended and the second half done, 250 of 600 gives 41. Files read
  // to their end but not yet ended hold the figure at 99.
  figures.Percent = allEnded ? 100 : std::min(99, static_cast<int>(std::floor(done / total * 100)));
  // With nothing done there is no pace to divide by, so the time stays -1. In the example, 50
  // seconds elapsed leave 50 * 350 / 250 = 70.
  if (allEnded)
    figures.RemainingSeconds = 0;
  else if (done > 0 && elapsedSeconds > 0)
    figures.RemainingSeconds = std::llround(elapsedSeconds * (total - done) / done);
  return figures;
}

std::string BatchProgressText(const TBatchFigures& figures) {
  return BatchFilesText(figures) + ", " + BatchPercentText(figures);
}

std::string BatchFilesText(const TBatchFigures& figures) {
  return std::to_string(figures.FilesEnded) + " of " + std::to_string(figures.Files) +
         (figures.Files == 1 ? " file" : " files");
}

std::string BatchPercentText(const TBatchFigures& figures) {
  std::string text = std::to_string(figures.Percent) + " %";
  if (figures.RemainingSeconds >= 0) text += ", " + FormatDuration(figures.RemainingSeconds) + " left";
  return text;
}

bool TAppCore::RowConverting(int row) const {
  return FConverting &&
         std::any_of(FLanes.begin(), FLanes.end(), [row](const auto& lane) { return lane->Row == row; });
}

// During a run a file waits, runs on a lane, or has ended; after it every
// file has ended. Rows done before the run are not part of it.
TBatchFigures TAppCore::BatchProgress() const {
  std::vector<TBatchRow> rows;
  for (int row = 0; row < FileRowCount(); ++row) {
    if (FConverting && static_cast<std::size_t>(row) < FInRun.size() && !FInRun[static_cast<std::size_t>(row)])
      continue;
    TBatchRow figures;
    figures.Seconds = RowSeconds(row);
    // A row being started has left FPendingRows but has no lane yet; without FStartingRow it would
    // count as ended.
    const bool waiting =
        row == FStartingRow || std::find(FPendingRows.begin(), FPendingRows.end(), row) != FPendingRows.end();
    const bool running = RowConverting(row);
    figures.Ended = !FConverting || (!waiting && !running);
    int percent = 0;  // "---" while the length is not known
    const std::string& progress = Row(row)[TListCell::ProgressText];
    // Text that does not begin with a number leaves percent at 0.
    std::from_chars(progress.data(), progress.data() + progress.size(), percent);
    if (running) figures.Done = percent / 100.0;
    rows.push_back(figures);
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - FRunStarted;
  return BatchFigures(rows, FConverting ? elapsed.count() : 0);
}

}  // namespace vexmora
