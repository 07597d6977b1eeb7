/*
 * Pins down the arithmetic and the rules behind choosing a clip with a slider. The first tests
 * cover free functions that turn media lengths into slider frames and convert between positions
 * and times in microseconds. The later ones follow the start and end marks: when they form a
 * usable clip, and whether they survive being stored in an output entry and restored.
 */
#include "profiles/clip_trim.h"

#include <gtest/gtest.h>

namespace vexmora::test {
namespace {

// Microseconds are cut to milliseconds, so 1'234'567 shows .234 and not .235; a negative time
// reads as zero.
TEST(ClipTrim, TimeTextShowsHoursMinutesSecondsAndMilliseconds) {
  EXPECT_EQ(TrimTimeText(0), "00:00:00.000");
  EXPECT_EQ(TrimTimeText(1'234'567), "00:00:01.234");
  EXPECT_EQ(TrimTimeText(3'723'004'000), "01:02:03.004");
  EXPECT_EQ(TrimTimeText(-5), "00:00:00.000");
}

// The step is 2 below 10, then 5; a twentieth of the maximum gives 5 at 100 and 50 at 1000.
TEST(ClipTrim, SliderStepFollowsItsMaximum) {
  const std::pair<int, int> cases[] = {{0, 2}, {9, 2}, {10, 5}, {50, 5}, {99, 5}, {100, 5}, {1000, 50}};
  for (const auto& [maximum, step] : cases) EXPECT_EQ(SliderStep(maximum), step) << maximum;
}

TEST(ClipTrim, SliderFramesPerFrameOrTenPerSecondWithoutVideo) {
  struct Case {
    const char* Name;
    TTrimMedia Media;
    int64_t Frames;
    bool Usable;
  };
  // The video's own length wins over the file's: 3.96 s * 25 is 99, not 100. Counts are rounded: 4
  // s * 30000 / 1001 is 119.88 and gives 120, and 2.55 s at ten per second gives 26. The image
  // sequence has a count but stays unusable.
  const Case cases[] = {
      {"video at 25 fps", {4'000'000, true, 3'960'000, 25, 1}, 99, true},
      {"video without own duration", {4'000'000, true, -1, 30000, 1001}, 120, true},
      {"audio only", {2'550'000, false, -1, 0, 0}, 26, true},
      {"video without frame rate", {3'000'000, true, 3'000'000, 0, 0}, 30, true},
      {"unknown duration", {-1, false, -1, 0, 0}, 0, false},
      {"image sequence", {1'000'000, true, 1'000'000, 25, 1, true}, 25, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(SliderFrames(c.Media), c.Frames);
    EXPECT_EQ(SliderUsable(c.Media), c.Usable);
  }
}

TEST(ClipTrim, PositionsAndTimesMapBothWays) {
  EXPECT_EQ(TimeAtPosition(50, 100, 4'000'000), 2'000'000);
  EXPECT_EQ(TimeAtPosition(1, 3, 1'000'000), 333'333);
  // A slider without range, or a file without length below, gives 0 instead of a division by zero.
  EXPECT_EQ(TimeAtPosition(5, 0, 4'000'000), 0);
  EXPECT_EQ(PositionAtTime(2'000'000, 100, 4'000'000), 50);
  EXPECT_EQ(PositionAtTime(9'000'000, 100, 4'000'000), 100);  // never past the end
  EXPECT_EQ(PositionAtTime(1'000'000, 100, 0), 0);
}

// The first argument is the new position, the second the old one.
TEST(ClipTrim, SliderMovesOfOneStepDecodeTheNeighbourOtherwiseSeek) {
  EXPECT_EQ(SliderMoveOf(10, 10), TSliderMove::None);
  EXPECT_EQ(SliderMoveOf(11, 10), TSliderMove::NextFrame);
  EXPECT_EQ(SliderMoveOf(9, 10), TSliderMove::PreviousFrame);
  EXPECT_EQ(SliderMoveOf(15, 10), TSliderMove::Seek);
  EXPECT_EQ(SliderMoveOf(0, 10), TSliderMove::Seek);
}

TEST(ClipTrim, TheTrimBoxIsUsableOnlyForAnEndAfterTheStart) {
  TClipMarks marks;
  EXPECT_FALSE(marks.TrimEnabled());
  marks.SetEnd(2'000'000);  // no start yet
  EXPECT_FALSE(marks.TrimEnabled());
  marks.SetStart(1'000'000, 25);
  EXPECT_TRUE(marks.TrimEnabled());
  EXPECT_TRUE(marks.ClipState(true).Holds());
  EXPECT_FALSE(marks.ClipState(false).Holds());
  // Moving the start past the end keeps both marks but disables the clip; a later end makes it
  // valid again.
  marks.SetStart(3'000'000, 75);  // after the end
  EXPECT_FALSE(marks.TrimEnabled());
  EXPECT_FALSE(marks.ClipState(true).Holds());
  marks.SetEnd(4'000'000);
  EXPECT_TRUE(marks.TrimEnabled());
  marks.SetStart(0, 0);
  marks.SetEnd(0);  // an end at the very start is no clip
  EXPECT_FALSE(marks.TrimEnabled());
}

TEST(ClipTrim, MarksSurviveTheEntryTheyAreStoredIn) {
  struct Case {
    const char* Name;
    int64_t Start;
    int64_t End;
    bool SetStart;
    bool SetEnd;
    bool Enabled;
  };
  const Case cases[] = {
      {"clip", 500'000, 1'500'000, true, true, true},
      {"end only", 0, 1'500'000, false, true, false},
      {"start only", 500'000, 0, true, false, false},
      {"nothing set", 0, 0, false, false, false},
      {"end before start", 1'500'000, 500'000, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TClipMarks marks;
    if (c.SetEnd) marks.SetEnd(c.End);
    if (c.SetStart) marks.SetStart(c.Start, 12);
    // The entry must also carry whether a mark was set: with only an end at 1.5 s, the start reads
    // 0 but must not count as chosen.
    TOutFileSet entry;
    marks.Store(entry, true);
    TClipMarks restored;
    restored.Restore(entry);
    EXPECT_EQ(restored.TrimEnabled(), c.Enabled);
    EXPECT_EQ(restored.ClipState(true).Holds(), c.Enabled);
    // The composition reads the same clip from the entry.
    EXPECT_EQ(ClipStateOf(entry).Holds(), c.Enabled);
    if (c.Enabled) {
      EXPECT_EQ(restored.Start(), c.Start);
      EXPECT_EQ(restored.End(), c.End);
      EXPECT_EQ(restored.StartPosition(), 12);
    }
  }
  // A new entry (end 0) leaves the trim box disabled whatever its flag says.
  TOutFileSet fresh;
  fresh.chkCutClipChecked = true;
  TClipMarks restored;
  restored.Restore(fresh);
  EXPECT_FALSE(restored.TrimEnabled());
}

}  // namespace
}  // namespace vexmora::test
