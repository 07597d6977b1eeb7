/*
 * Checks how many tasks a starting conversion expects beside it and how many codec threads that
 * leaves it. A table gives the task's own length, the number of lanes and the lengths of running
 * and waiting tasks. The count from TasksBesideStartingTask, plus one for the task itself, goes
 * into CodecThreadShare for two processors.
 */
#include <gtest/gtest.h>

#include "app/core/lane_shares.h"
#include "engine/codec_threads.h"

namespace vexmora::test {
namespace {

TEST(LaneShares, AStartingTaskCountsTheTasksThatWillRunBesideIt) {
  struct TCase {
    const char* Name;
    int64_t Own;
    TLaneOutlook Outlook;
    int Expected;
    int ShareOnTwoProcessors;  // what the count gives the task's codecs
  };
  // With a task of length 60, a neighbour of 30 counts and one of 20 does not. Of 50, 5 and 40 two
  // count, so three tasks share two processors and each still gets one thread.
  const TCase cases[] = {
      {"one at a time", 60, {1, {}, {60, 60}}, 0, WholeMachine},
      {"first of four equal files, two at once", 60, {2, {}, {60, 60, 60}}, 1, 1},
      {"second of four, started with it", 60, {2, {60}, {60, 60}}, 1, 1},
      {"third of four: a row still waits, lengths do not matter", 60, {2, {3}, {60}}, 1, 1},
      {"last of four, beside the third", 60, {2, {59}, {}}, 1, 1},
      {"a long file starting with a short one", 60, {2, {}, {10}}, 0, WholeMachine},
      {"the short one beside the long one", 10, {2, {60}, {}}, 1, 1},
      {"beside a task about to end", 60, {2, {20}, {}}, 0, WholeMachine},
      {"beside one running half as long", 60, {2, {30}, {}}, 1, 1},
      {"of unknown length: everything counts", 0, {2, {0}, {}}, 1, 1},
      {"first of ten, four at once", 60, {4, {}, {1, 1, 1, 1, 1, 1, 1, 1, 1}}, 3, 1},
      {"last rows, four at once: only the long ones count", 60, {4, {50, 5}, {40}}, 2, 1},
      {"a lane left alone at the end", 30, {4, {}, {}}, 0, WholeMachine},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const int beside = TasksBesideStartingTask(c.Own, c.Outlook);
    EXPECT_EQ(beside, c.Expected);
    EXPECT_EQ(CodecThreadShare(2, 1 + beside), c.ShareOnTwoProcessors);
  }
}

}  // namespace
}  // namespace vexmora::test
