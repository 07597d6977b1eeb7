#pragma once

// One row of the conversion list as data: a caption and ten cells, of which
// the view shows the caption and the first six.

#include <array>
#include <cstddef>
#include <string>

namespace vexmora {

enum class TListCell : std::size_t {
  DurationText,       // duration of what will be converted
  InputSizeText,      // input size, or the clip's estimated size
  OutputName,         // final output name, no folder
  ProgressText,       // "0" to "100", "---" when the total is unknown, or empty
  TimesText,          // "elapsed/remaining"
  OutputSizeText,     // estimate "…MB(E)", during a run the current size
  TempName,           // file name of the running task's temporary output
  FullDurationText,   // duration of the whole input
  FullInputSizeText,  // size of the whole input
  TickCount,          // progress reports of the current run, "0" when idle
};
inline constexpr std::size_t ListCellCount = 10;

// What the progress and tick-count cells hold before a run reports anything.
inline const std::string ZeroCell = "0";

// The merge row uses cell 6 for its tick counter; it has no temporary.
inline constexpr TListCell MergeTickCount = TListCell::TempName;

// What became of a row's file in the last run.
enum class TRowOutcome {
  None,        // not converted in the last run (yet)
  Converted,
  Incomplete,  // converted, but the input ended before its length
  Stopped,     // by the user
  Failed,      // no output, or none under a final name
};

struct TListRow {
  std::string Caption;
  std::array<std::string, ListCellCount> SubItems;
  // What became of the row's last output when it did not go as planned
  // ("Saved as …", "Failed: …", "Could not be saved …"); empty otherwise.
  std::string Note;
  TRowOutcome Outcome = TRowOutcome::None;
  // The name the last run's output took on disk (OutputName, or a free
  // "_N" form of it); empty until then.
  std::string WrittenName;
  // The output size expected before a run, "…MB(E)".
  std::string EstimatedSize;

  // The name the Output File column shows: the name planned until the file
  // has been through a run, then what is on disk (nothing when no output was kept).
  const std::string& ShownOutputName() const {
    return Outcome == TRowOutcome::None ? (*this)[TListCell::OutputName] : WrittenName;
  }

  std::string& operator[](TListCell cell) { return SubItems[static_cast<std::size_t>(cell)]; }
  const std::string& operator[](TListCell cell) const {
    return SubItems[static_cast<std::size_t>(cell)];
  }

  // Converted, its output under its final name: the next run leaves it out
  // while other rows are still to convert. An edit or rename undoes it.
  bool Done = false;
};

// An entry of the temporary-output list: the path of the row's output in the
// current run (its temporary while the task runs, where it ended up after),
// empty before the task starts, and whether the task produced it (ended
// without an exception).
struct TOutFileEntry {
  std::string Path;
  bool Produced = false;
};

}  // namespace vexmora
