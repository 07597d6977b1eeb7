#pragma once

// How many tasks a starting task counts beside itself, for its codecs' share
// of the processors (engine/codec_threads.h).

#include <cstdint>
#include <vector>

namespace vexmora {

struct TLaneOutlook {
  int TasksAtOnce = 1;                  // the run's number of lanes
  std::vector<int64_t> BusyRemaining;   // seconds left to the tasks on the other lanes
  std::vector<int64_t> WaitingLengths;  // seconds of the rows not started yet, in their turn
};

// While more rows wait than there are free lanes, every lane stays busy to
// the end of the task and the tasks share the processors evenly. Otherwise
// the tasks no longer end together (the last files of a batch, a long file
// beside short ones): only those that will run for at least half of the
// task's `ownSeconds` count, so that a task that will run on alone starts
// with threads for the processors the others free. Codecs cannot take more
// threads once they are open.
int TasksBesideStartingTask(int64_t ownSeconds, const TLaneOutlook& outlook);

}  // namespace vexmora
