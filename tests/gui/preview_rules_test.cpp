/*
 * Checks the rules behind the preview without a window or a player: how a reported play state
 * changes the buttons, how slider places turn into times and texts, and how snapshot files get
 * their names. Button rules run through a table. Each row hands a state, a selection and a copy of
 * the flags to ReactToPlayState, then compares both the returned reaction and the flags, which the
 * call may change. Slider and text rules are plain calls with times in microseconds. Snapshot
 * names depend on what is on disk, so that test creates files step by step and their order
 * matters.
 */
#include "app/gui/preview_rules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/fixtures/temp_dir.h"

namespace vexmora {
namespace {

// Before goes into the call and After is what the same flags must hold when it returns, so a row
// also proves which flags stay untouched.
struct TStateCase {
  std::string Name;
  TPlayState State;
  TPreviewSelection Selection;
  TPreviewFlags Before;
  TPreviewReaction Expected;
  TPreviewFlags After;
};

// The first value is false only without a row, the second true only for the merge row, the third
// true only for a still picture.
constexpr TPreviewSelection FileRow{true, false, false};
constexpr TPreviewSelection MergeRow{true, true, false};
constexpr TPreviewSelection NoRow{false, false, false};
constexpr TPreviewSelection StillPicture{true, false, true};

// An empty optional expects the button to be left as it is, while false expects it to be switched
// off. Rows that name neither resetPosition nor rewind expect both to be false.
TPreviewReaction Buttons(std::optional<bool> play, std::optional<bool> pause, std::optional<bool> stop,
                         std::optional<bool> snapShot, bool resetPosition = false, bool rewind = false) {
  TPreviewReaction reaction;
  reaction.Play = play;
  reaction.Pause = pause;
  reaction.Stop = stop;
  reaction.SnapShot = snapShot;
  reaction.ResetPosition = resetPosition;
  reaction.Rewind = rewind;
  return reaction;
}

TEST(PreviewRules, EveryReportedStateSetsTheButtonsAsTheTableSays) {
  const TPreviewFlags opened{false, true, false};
  const TPreviewFlags reopened{true, true, true};
  const TPreviewFlags stopped{true, true, true};  // Opened is the Stop button's to clear
  const std::optional<bool> same;
  const TStateCase cases[] = {
      {"first play after opening changes only SnapShot", psPlay, FileRow, opened, Buttons(same, same, same, true), opened},
      {"play after a stop counts as resume", psPlay, FileRow, reopened, Buttons(false, true, true, true),
       {false, true, true}},
      {"resume", psResume, FileRow, opened, Buttons(false, true, true, true), opened},
      {"resume without a row", psResume, NoRow, opened, Buttons(false, false, false, false), opened},
      {"pause of a file row", psPause, FileRow, opened, Buttons(true, false, true, true), opened},
      {"pause with the merge row selected offers no Play", psPause, MergeRow, opened,
       Buttons(false, false, true, true), opened},
      {"stop", psStop, FileRow, opened, Buttons(true, false, false, false, true), stopped},
      {"stop with the merge row selected", psStop, MergeRow, opened, Buttons(false, false, false, false, true),
       stopped},
      {"end rewinds and pauses", psEnd, FileRow, opened, Buttons(true, false, false, false, true, true), opened},
      {"a step changes only SnapShot", psStep, FileRow, reopened, Buttons(same, same, same, true),
       {false, true, true}},
      {"a still picture paused offers neither Play nor Stop", psPause, StillPicture, opened,
       Buttons(false, false, false, true), opened},
      {"a still picture never resumes", psResume, StillPicture, opened, Buttons(false, false, false, true), opened},
  };
  for (const TStateCase& test : cases) {
    SCOPED_TRACE(test.Name);
    // The table is const and the call writes to the flags it gets, so each row works on its own
    // copy.
    TPreviewFlags flags = test.Before;
    const TPreviewReaction reaction = ReactToPlayState(test.State, test.Selection, flags);
    EXPECT_EQ(reaction.Play, test.Expected.Play);
    EXPECT_EQ(reaction.Pause, test.Expected.Pause);
    EXPECT_EQ(reaction.Stop, test.Expected.Stop);
    EXPECT_EQ(reaction.SnapShot, test.Expected.SnapShot);
    EXPECT_EQ(reaction.ResetPosition, test.Expected.ResetPosition);
    EXPECT_EQ(reaction.Rewind, test.Expected.Rewind);
    EXPECT_EQ(flags.Stoped, test.After.Stoped);
    EXPECT_EQ(flags.Opened, test.After.Opened);
    EXPECT_EQ(flags.SecondOpen, test.After.SecondOpen);
  }
}

TEST(PreviewRules, TheSliderSeeksInProportionToTheDuration) {
  constexpr int64_t TenMinutes = 600LL * 1000000;
  EXPECT_EQ(SliderSeconds(TenMinutes), 600);
  EXPECT_EQ(SliderSeekTarget(TenMinutes, 300, 600), 300LL * 1000000);
  EXPECT_EQ(SliderSeekTarget(TenMinutes, 600, 600), TenMinutes);
  // Integer arithmetic: 7.5 s of 10.5 s at 7 of 10.
  EXPECT_EQ(SliderSeekTarget(10500000, 7, 10), 7350000);
  // A slider without a range gives the start of the file instead of a division by zero.
  EXPECT_EQ(SliderSeekTarget(TenMinutes, 0, 0), 0);
  // Parts of a second are cut, not rounded: 300.999999 s still reads 05:00.
  EXPECT_EQ(PositionText(300LL * 1000000 + 999999, TenMinutes), "05:00 / 10:00");
  // 3725 s is 1 h, 2 min and 5 s. The two halves are formatted separately, so the position shows
  // no hours although the duration does.
  EXPECT_EQ(PositionText(0, 3725LL * 1000000), "00:00 / 1:02:05");
}

TEST(PreviewRules, SnapshotNamesTakeTheFormatsExtensionAndTheNextFreeNumber) {
  // Numbers outside 0 to 5, here 9 and -1, fall back to .bmp.
  const std::pair<int32_t, std::string> extensions[] = {{0, ".bmp"},  {1, ".jpg"},  {2, ".gif"}, {3, ".png"},
                                                        {4, ".tiff"}, {5, ".webp"}, {9, ".bmp"}, {-1, ".bmp"}};
  for (const auto& [format, extension] : extensions) EXPECT_EQ(SnapshotExtension(format), extension) << format;

  test::TTempDir folder;
  const std::string input = "/videos/My Clip.v2.flv";
  // Only the last extension is dropped, so ".v2" stays in the name. The folder comes from the
  // first argument, not from the input's path.
  EXPECT_EQ(SnapshotFileName(folder.Path(), input, sfBmp), folder.File("My Clip.v2.bmp"));
  std::ofstream(folder.File("My Clip.v2.bmp")) << "taken";
  EXPECT_EQ(SnapshotFileName(folder.Path(), input, sfBmp), folder.File("My Clip.v2_1.bmp"));
  std::ofstream(folder.File("My Clip.v2_1.bmp")) << "taken";
  std::ofstream(folder.File("My Clip.v2_3.bmp")) << "taken";
  // With _1 and _3 taken the answer is _2: the first gap is filled, rather than counting on from
  // the highest number.
  EXPECT_EQ(SnapshotFileName(folder.Path(), input, sfBmp), folder.File("My Clip.v2_2.bmp"));
  // Another format counts its own names.
  EXPECT_EQ(SnapshotFileName(folder.Path(), input, sfPng), folder.File("My Clip.v2.png"));
}

}  // namespace
}  // namespace vexmora
