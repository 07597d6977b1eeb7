#include "app/gui/command_enabling.h"

namespace vexmora {

TEnabledCommands EnabledCommands(const TCommandState& state) {
  const bool running = state.Converting || state.Merging;
  // Between runs the list can be edited; while the steps after a run are
  // still armed it is about to be rebuilt, so it stays locked.
  const bool editable = !running && !state.StepsPending && !state.AddingFiles;
  const bool selected = state.SelectedRows > 0;
  const bool oneSelected = state.SelectedRows == 1;
  const bool fileRowSelected = selected && !state.MergeRowSelected;

  TEnabledCommands enabled;
  enabled.Add = editable;
  enabled.Edit = editable && fileRowSelected;
  enabled.Start = editable && state.FileRows > 0;
  enabled.Stop = running;
  // One file's task can be stopped only in a run of the list; a merge of the
  // inputs has no such tasks, nor has the merge row.
  enabled.StopSelected = state.Converting && selected &&
                         !(state.MergeOn && (state.MergeInputs || state.MergeRowSelected));
  enabled.Pause = running && !state.Paused;
  enabled.Resume = running && state.Paused;
  enabled.UpDown = editable && oneSelected && !state.MergeRowSelected && state.FileRows > 1;
  enabled.Remove = editable && fileRowSelected;
  enabled.Rename = editable && oneSelected;
  enabled.Clear = editable && state.Rows > 0;
  enabled.Merge = editable && state.Rows > 1;
  enabled.AcceptDrops = editable;
  return enabled;
}

}  // namespace vexmora
