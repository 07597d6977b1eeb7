#include "app/core/lane_shares.h"

#include <algorithm>

namespace vexmora {

int TasksBesideStartingTask(int busyLanes, int waitingRows, int tasksAtOnce) {
  const int freeLanes = std::max(0, tasksAtOnce - 1 - busyLanes);
  const int together = std::min(busyLanes + waitingRows, tasksAtOnce - 1);
  const bool rowsLeftWaiting = waitingRows > freeLanes;
  return rowsLeftWaiting ? together : std::max(0, together - 1);
}

}  // namespace vexmora
