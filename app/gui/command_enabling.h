#pragma once

// Which commands of the main window can be used, decided from the state of
// the list and the run alone. The window applies the result to its buttons
// and menu items whenever the selection, the rows or the run state change,
// and when the list's popup menu opens.

namespace vexmora {

struct TCommandState {
  int Rows = 0;               // every row, the merge row included
  int FileRows = 0;           // rows with a file (the merge row excluded)
  int SelectedRows = 0;       // selected rows, the merge row included
  bool MergeRowSelected = false;
  bool Converting = false;    // a run of the list is going on
  bool Merging = false;       // a merge run is going on
  bool Paused = false;
  bool StepsPending = false;  // the steps after a run (rebuild, notice, action) are still to come
  bool AddingFiles = false;   // an add batch is going on
  bool MergeOn = false;
  bool MergeInputs = false;   // the merge kind "Merge the input files in the list"
};

struct TEnabledCommands {
  bool Add = false;           // "Add file(s)...", both "Add folder" items, the Add button
  bool Edit = false;
  bool Start = false;
  bool Stop = false;          // Stop button and "Stop All"
  bool StopSelected = false;
  bool Pause = false;
  bool Resume = false;
  bool UpDown = false;
  bool Remove = false;
  bool Rename = false;
  bool Clear = false;
  bool Merge = false;         // merge check box and merge kind box
  bool AcceptDrops = false;

  bool operator==(const TEnabledCommands&) const = default;
};

TEnabledCommands EnabledCommands(const TCommandState& state);

}  // namespace vexmora
