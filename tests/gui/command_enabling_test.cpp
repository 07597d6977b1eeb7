/*
 * Checks which commands are enabled for each state of the file list and of a run. Small builders
 * start from an idle list and add merging, a run or a pause on top, so a table row reads as a
 * short phrase. Each expected result is written as a string of 13 ones and zeros, and the computed
 * result is turned back into the same form for the comparison. The order of the flags therefore
 * has to agree in `Commands`, `Describe` and the table's heading.
 */
#include "app/gui/command_enabling.h"

#include <gtest/gtest.h>

#include <string>

namespace vexmora {
namespace {

// A state in a few words, and the commands it must enable.
struct TEnablingCase {
  std::string Name;
  TCommandState State;
  TEnabledCommands Expected;
};

// `Rows` equals `FileRows` here because there is no merge row yet; `WithMerge` adds it.
TCommandState Idle(int fileRows, int selected) {
  TCommandState state;
  state.Rows = fileRows;
  state.FileRows = fileRows;
  state.SelectedRows = selected;
  return state;
}

// The merge row counts in `Rows` but not in `FileRows`: `Idle(2, 1)` becomes 3 rows with 2 files.
// `SelectedRows` stays as it was, so with `mergeRowSelected` the merge row is one of the rows
// already counted there.
TCommandState WithMerge(TCommandState state, bool inputs, bool mergeRowSelected) {
  state.MergeOn = true;
  state.MergeInputs = inputs;
  state.Rows = state.FileRows + 1;
  state.MergeRowSelected = mergeRowSelected;
  return state;
}

// Takes the state by value and returns the changed copy, which lets the builders be nested, as in
// `Running(WithMerge(...))`.
TCommandState Running(TCommandState state, bool paused = false) {
  state.Converting = true;
  state.Paused = paused;
  return state;
}

// Leaves `Converting` as it is, so the merging cases in the table have only `Merging` set.
TCommandState Merging(TCommandState state) {
  state.Merging = true;
  return state;
}

// Add, Edit, Start, Stop, StopSelected, Pause, Resume, UpDown, Remove, Rename, Clear, Merge, Drops
TEnabledCommands Commands(const std::string& flags) {
  // "1110000011101" reads as Add, Edit and Start on, the next five off, Remove, Rename and Clear
  // on, Merge off and Drops on. The length check catches a digit left out or typed twice, which
  // would shift the flags after it.
  EXPECT_EQ(flags.size(), 13u);
  auto on = [&](std::size_t at) { return flags[at] == '1'; };
  return {on(0), on(1), on(2), on(3), on(4), on(5), on(6), on(7), on(8), on(9), on(10), on(11), on(12)};
}

// Comparing strings makes a failure show both rows of flags at once, in the notation of the table.
std::string Describe(const TEnabledCommands& e) {
  std::string text;
  for (bool flag : {e.Add, e.Edit, e.Start, e.Stop, e.StopSelected, e.Pause, e.Resume, e.UpDown, e.Remove, e.Rename,
                    e.Clear, e.Merge, e.AcceptDrops})
    text += flag ? '1' : '0';
  return text;
}

TEST(CommandEnabling, FollowsTheListAndTheRunState) {
  // `Idle` has no parameter for these flags, so these two states are built ahead of the table.
  TCommandState adding = Idle(2, 1);
  adding.AddingFiles = true;
  TCommandState rebuilding = Idle(2, 1);
  rebuilding.StepsPending = true;
  // Two of four rows are selected: the merge row and one of the three files.
  TCommandState twoSelectedMergeRow = WithMerge(Idle(3, 2), false, true);
  TCommandState mergeRowSelectedInRun = Running(WithMerge(Idle(2, 1), false, true));

  //                                   Add Edit Start Stop StopSel Pause Resume UpDown Remove Rename Clear Merge Drops
  const TEnablingCase cases[] = {
      {"empty list", Idle(0, 0), Commands("1000000000001")},
      {"one row, none selected", Idle(1, 0), Commands("1010000000101")},
      {"one row selected: no moving with one file", Idle(1, 1), Commands("1110000011101")},
      {"two rows, one selected", Idle(2, 1), Commands("1110000111111")},
      {"two rows, both selected: no moving or renaming", Idle(2, 2), Commands("1110000010111")},
      {"merge row selected: no edit, remove or moving", WithMerge(Idle(2, 1), false, true), Commands("1010000001111")},
      {"merge row among several selected", twoSelectedMergeRow, Commands("1010000000111")},
      {"file row selected with merging on", WithMerge(Idle(2, 1), true, false), Commands("1110000111111")},
      {"running, nothing selected", Running(Idle(3, 0)), Commands("0001010000000")},
      {"running, a row selected: stop selected", Running(Idle(3, 1)), Commands("0001110000000")},
      {"paused: only resume and stop", Running(Idle(3, 1), true), Commands("0001101000000")},
      {"running with merge of outputs, file row selected", Running(WithMerge(Idle(2, 1), false, false)),
       Commands("0001110000000")},
      {"running with merge of outputs, merge row selected", mergeRowSelectedInRun, Commands("0001010000000")},
      {"merging the inputs: no stop selected", Merging(WithMerge(Idle(2, 1), true, false)), Commands("0001010000000")},
      {"merging the converted files: no stop selected", Merging(WithMerge(Idle(2, 1), false, false)),
       Commands("0001010000000")},
      {"steps after a run pending: list locked", rebuilding, Commands("0000000000000")},
      {"adding files: everything waits", adding, Commands("0000000000000")},
  };
  for (const TEnablingCase& c : cases) {
    // Adds the case's name to a failure message, since all cases share one assertion.
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Describe(EnabledCommands(c.State)), Describe(c.Expected));
  }
}

}  // namespace
}  // namespace vexmora
