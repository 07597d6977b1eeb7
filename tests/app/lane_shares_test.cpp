#include <gtest/gtest.h>

#include "app/core/lane_shares.h"
#include "engine/codec_threads.h"

namespace vexmora::test {
namespace {

TEST(LaneShares, TasksCountThoseBesideThemAndOneFewerOnceNoRowWaits) {
  struct TCase {
    const char* Name;
    int BusyLanes, WaitingRows, TasksAtOnce;
    int Expected;
    int ShareOnTwoProcessors;  // what the count gives the task's codecs
  };
  const TCase cases[] = {
      {"one at a time", 0, 5, 1, 0, WholeMachine},
      {"first of four files, two at once", 0, 3, 2, 1, 1},
      {"second of four, started with it", 1, 2, 2, 1, 1},
      {"third of four, a row still waits", 1, 1, 2, 1, 1},
      {"last of four, beside the third", 1, 0, 2, 0, WholeMachine},
      {"first of two files, two at once", 0, 1, 2, 0, WholeMachine},
      {"second of two files", 1, 0, 2, 0, WholeMachine},
      {"first of ten, four at once", 0, 9, 4, 3, 1},
      {"the waiting row fills the last free lane", 2, 1, 4, 2, 1},
      {"last of ten, four at once", 3, 0, 4, 2, 1},
      {"a lane left alone at the end", 0, 0, 4, 0, WholeMachine},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const int beside = TasksBesideStartingTask(c.BusyLanes, c.WaitingRows, c.TasksAtOnce);
    EXPECT_EQ(beside, c.Expected);
    EXPECT_EQ(CodecThreadShare(2, 1 + beside), c.ShareOnTwoProcessors);
  }
}

}  // namespace
}  // namespace vexmora::test
