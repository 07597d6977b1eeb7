#pragma once

// The progress of a whole run, as the window's title, the figures beside its
// Start button and the command line's progress line show it:
// "3 of 40 files, 27 %, 12:40 left".

#include <cstdint>
#include <string>
#include <vector>

namespace vexmora {

// One file of a run.
struct TBatchRow {
  int64_t Seconds = 0;  // what the file converts; 0 when not known
  double Done = 0;      // the part converted so far, 0 to 1
  bool Ended = false;   // finished, failed or stopped
};

struct TBatchFigures {
  int Files = 0;
  int FilesEnded = 0;
  int Percent = 0;                // 100 only once every file has ended
  int64_t RemainingSeconds = -1;  // -1 while not known
};

// Each file counts with its length (a file of unknown length with the
// average of the known ones); the time left follows the pace of the run so
// far, whatever the number of files converted at once.
TBatchFigures BatchFigures(const std::vector<TBatchRow>& rows, double elapsedSeconds);

// "3 of 40 files, 27 %, 12:40 left"; without the time while it is not known.
std::string BatchProgressText(const TBatchFigures& figures);
// Its two parts: "3 of 40 files" and "27 %, 12:40 left" (the window's title).
std::string BatchFilesText(const TBatchFigures& figures);
std::string BatchPercentText(const TBatchFigures& figures);

}  // namespace vexmora
