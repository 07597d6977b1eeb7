#pragma once

// How many tasks a lane's task counts beside itself when it starts, for its
// codecs' share of the processors (engine/codec_threads.h).

namespace vexmora {

// `busyLanes`: other lanes running a task now; `waitingRows`: rows not yet
// started besides this one; `tasksAtOnce`: the run's number of lanes.
// While rows wait for a lane, every lane stays busy and the tasks share the
// processors evenly. Once none waits, the tasks no longer end together (the
// last files of a batch, a long file beside short ones): one of those beside
// is counted as gone, so that the task left running on its own at the end
// has threads to use the processors the others freed.
int TasksBesideStartingTask(int busyLanes, int waitingRows, int tasksAtOnce);

}  // namespace vexmora
