#include "app/core/lane_shares.h"

#include <algorithm>

namespace vexmora {

int TasksBesideStartingTask(int64_t ownSeconds, const TLaneOutlook& outlook) {
  const int busy = static_cast<int>(outlook.BusyRemaining.size());
  const int waiting = static_cast<int>(outlook.WaitingLengths.size());
  const int freeLanes = std::max(0, outlook.TasksAtOnce - 1 - busy);
  if (waiting > freeLanes) return std::min(busy + waiting, outlook.TasksAtOnce - 1);
  const auto runsAlongside = [half = ownSeconds / 2](int64_t seconds) { return seconds >= half; };
  return static_cast<int>(std::ranges::count_if(outlook.BusyRemaining, runsAlongside) +
                          std::ranges::count_if(outlook.WaitingLengths, runsAlongside));
}

}  // namespace vexmora
