// Merging the listed files into one output, from the inputs and from the
// converted outputs.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/app/app_test_support.h"
#include "tests/fixtures/flv_fixtures.h"
#include "tests/profiles/profile_test_support.h"

namespace vexmora::test {
namespace {

namespace fs = std::filesystem;
using enum TListCell;

using MergeRun = CoreTest;

TEST_F(MergeRun, InputsJoinIntoOneFileOfTheirTotalLength) {
  AddAll({MakeFlv("a.flv", 1.0), MakeFlv("b.flv", 2.0)});
  Core->SetMergeOn(true);
  Core->SetAfterConverterDone(acExit);
  ASSERT_EQ(Core->MergeKind(), MergeInputFiles);
  ASSERT_TRUE(Core->Start());
  EXPECT_TRUE(Core->Merging());
  EXPECT_EQ(Core->RunningTaskCount(), 0);
  RunToEnd();

  ASSERT_EQ(Observer->MergeNotices.size(), 1u);
  EXPECT_TRUE(Observer->MergeNotices[0].Finished) << Observer->MergeNotices[0].ExceptionMsg;
  EXPECT_EQ(Core->MergeOutputFile(), OutputFile("All.avi"));
  EXPECT_NEAR(DurationOf(OutputFile("All.avi")), 3.0, 0.3);
  EXPECT_EQ(Core->Row(2)[ProgressText], "100");
  EXPECT_TRUE(Observer->Ended.empty()) << "no file was converted on its own";
  EXPECT_FALSE(fs::exists(OutputFile("a.avi")));
  EXPECT_EQ(Observer->NoticeTexts.size(), 1u);
  EXPECT_EQ(Actions.Calls, std::vector<std::string>{"exit"});
}

TEST_F(MergeRun, ConvertedOutputsJoinAndKeepTheirFinalNames) {
  AddAll({MakeFlv("a.flv", 1.0), MakeFlv("b.flv", 1.0)});
  Core->SetMergeOn(true);
  Core->SetMergeKind(MergeOutputFiles);
  Core->SetThreadCount(2);
  Core->SetAfterConverterDone(acExit);
  ASSERT_TRUE(Core->Start());
  EXPECT_TRUE(Core->Converting());
  RunToEnd();

  ASSERT_EQ(Observer->Ended.size(), 2u);
  ASSERT_EQ(Observer->MergeNotices.size(), 1u);
  EXPECT_TRUE(Observer->MergeNotices[0].Finished) << Observer->MergeNotices[0].ExceptionMsg;
  EXPECT_NEAR(DurationOf(OutputFile("All.avi")), 2.0, 0.3);
  EXPECT_NEAR(DurationOf(OutputFile("a.avi")), 1.0, 0.2);
  EXPECT_NEAR(DurationOf(OutputFile("b.avi")), 1.0, 0.2);
  EXPECT_TRUE(Temporaries().empty());
  EXPECT_TRUE(Core->MergeOn());
  EXPECT_EQ(Core->RowCount(), 3);
  EXPECT_EQ(Actions.Calls, std::vector<std::string>{"exit"});
}

// The merge writes into a temporary like single files do: a failed merge
// leaves nothing under the merged name, a stopped one keeps what it wrote.
TEST_F(MergeRun, AFailedMergeLeavesNoFileUnderTheMergedName) {
  TProfileFields h263;  // H.263 takes only a few fixed picture sizes
  h263.Caption = "avi";
  h263.Type = "AVI";
  h263.VideoEncoder = "h263";
  h263.Resolution = "300*200";
  h263.AudioEncoder = "mp3";
  const int32_t group = Table.ColumnCount();
  Table.SetCell(group, 0, CellOf(h263));
  AddAll({MakeFlv("a.flv"), MakeFlv("b.flv")});
  Core->SetProfileSelection(group, 0);
  Core->SetMergeOn(true);
  ASSERT_EQ(Core->Row(2)[OutputName], "All.avi");
  ASSERT_TRUE(Core->Start());
  RunToEnd();

  ASSERT_EQ(Observer->MergeNotices.size(), 1u);
  EXPECT_TRUE(Observer->MergeNotices[0].Exception);
  EXPECT_FALSE(fs::exists(OutputFile("All.avi")));
  EXPECT_TRUE(Observer->Placements.empty());
  EXPECT_TRUE(Temporaries().empty());
  // The merge row and the closing notice say that the merge failed, and why.
  EXPECT_EQ(Core->Row(2).Outcome, TRowOutcome::Failed);
  ASSERT_EQ(Observer->FinishedLists.size(), 1u);
  EXPECT_EQ(Observer->FinishedLists[0],
            std::vector<std::string>{"1. [Above All] All.avi -- Failed: " + Observer->MergeNotices[0].ExceptionMsg});
}

// Files with and without sound are not joined: the notice says so and names
// the file without sound.
TEST_F(MergeRun, AMergeOfFilesWithAndWithoutSoundIsAFailureThatNamesTheSilentFile) {
  TFlvParams silent;
  silent.Width = 160;
  silent.Height = 120;
  silent.DurationSeconds = 1.0;
  silent.AudioCodec = TFlvAudioCodec::None;
  AddAll({MakeFlv("a.flv"), WriteFlv(silent, Folder.File("in/silent.flv"))});
  Core->SetMergeOn(true);
  ASSERT_TRUE(Core->Start());
  RunToEnd();
  ASSERT_EQ(Observer->MergeNotices.size(), 1u);
  EXPECT_TRUE(Observer->MergeNotices[0].Exception);
  EXPECT_FALSE(fs::exists(OutputFile("All.avi")));
  // Not "All files conversion are completed.": the merged file is not there, and the notice names the file that lacks sound.
  ASSERT_EQ(Observer->FinishedLists.size(), 1u);
  EXPECT_EQ(Observer->FinishedLists[0],
            std::vector<std::string>{"1. [Above All] All.avi -- Failed: Could not find input stream matching output "
                                     "stream #1.1 (Audio) (" + Folder.File("in/silent.flv") + " has no audio stream)"});
}

TEST_F(MergeRun, AStoppedMergeKeepsWhatItWroteUnderTheMergedName) {
  AddAll({MakeFlv("a.flv", 15.0), MakeFlv("b.flv", 15.0)});
  Core->SetMergeOn(true);
  Core->Merger().SetProgressInterval(100);
  ASSERT_TRUE(Core->Start());
  Loop.RunUntil([&] { return Core->Row(2)[MergeTickCount] != "0"; });
  Core->StopAll();
  RunToEnd();

  ASSERT_EQ(Observer->MergeNotices.size(), 1u);
  EXPECT_FALSE(Observer->MergeNotices[0].Finished);
  const double kept = DurationOf(OutputFile("All.avi"));
  EXPECT_GT(kept, 0.0);
  EXPECT_LT(kept, 29.0);
  ASSERT_EQ(Observer->Placements.size(), 1u);
  EXPECT_EQ(Observer->Placements[0].Path, OutputFile("All.avi"));
  EXPECT_TRUE(Temporaries().empty());
}

TEST_F(MergeRun, AMergeThatCannotStartStillEndsItsCycle) {
  const std::string a = MakeFlv("a.flv");
  const std::string b = MakeFlv("b.flv");
  AddAll({a, b});
  Core->SetMergeOn(true);
  fs::remove(a);
  fs::remove(b);
  ASSERT_TRUE(Core->Start());
  RunToEnd();
  ASSERT_EQ(Observer->MergeNotices.size(), 1u);
  EXPECT_TRUE(Observer->MergeNotices[0].Exception);
  ASSERT_EQ(Observer->Warnings.size(), 1u);
  EXPECT_FALSE(Core->Busy());
  EXPECT_FALSE(fs::exists(OutputFile("All.avi")));
  ASSERT_EQ(Observer->FinishedLists.size(), 1u);
  EXPECT_EQ(Observer->FinishedLists[0],
            std::vector<std::string>{"1. [Above All] All.avi -- Failed: " + Observer->MergeNotices[0].ExceptionMsg});
}

}  // namespace
}  // namespace vexmora::test
