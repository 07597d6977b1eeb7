#pragma once

// What a run did to each file, as the list and the end-of-run notice tell it:
// a file that ended early, and the notice's lines for the files that did not
// convert.

#include <cstdint>
#include <string>
#include <vector>

#include "app/core/list_row.h"

namespace vexmora {

// The note of a file whose conversion ended before its length: how far it
// came (microseconds, as the last progress report said) of how long it is.
// Empty when it came to its end; a few frames short still count as the end.
std::string ReadShortNote(int64_t readTo, int64_t length);

struct TEndOfRun {
  // The "stopped abnormally" list: the files the user stopped, then those
  // that failed or ended early, each with why. Empty when every file converted.
  std::vector<std::string> Lines;
  // "All files conversion are completed." when every file converted, else how many did.
  std::string Text;
};

// `rows` are the list's rows, the merge row last when `mergeRow`; `inputs`
// the file rows' input paths; `stopped` the lines of the files the user
// stopped.
TEndOfRun SummariseRun(const std::vector<TListRow>& rows, bool mergeRow, const std::vector<std::string>& inputs,
                       std::vector<std::string> stopped);

}  // namespace vexmora
