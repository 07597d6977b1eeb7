// Merging the listed files into one output, from the inputs and from the
// converted outputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/app/app_test_support.h"
#include "tests/fixtures/flv_fixtures.h"
#include "tests/fixtures/media_readback.h"
#include "tests/fixtures/merge_fixtures.h"
#include "tests/profiles/profile_test_support.h"

namespace vexmora::test {
namespace {

namespace fs = std::filesystem;
using enum TListCell;

class MergeRun : public CoreTest {
 protected:
  void ExpectMergedPartsKeepTheirShape(int32_t kind);
};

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

// Merges a 16:9, a 4:3 and an anamorphic 16:9 file (720x576, pixels of
// 64:45) with the MP4 H.264 profile, which keeps each file's size: the
// merged frame is the last file's with square pixels, and every part shows
// its disc round, fitted with black borders.
void MergeRun::ExpectMergedPartsKeepTheirShape(int32_t kind) {
  const auto [group, profile] = ProfileOfType("MP4");
  Core->SetProfileSelection(group, profile);
  AddAll({WriteFlv(DiscParams(TDiscShape::Wide), Folder.File("in/wide.flv")),
          WriteFlv(DiscParams(TDiscShape::Standard), Folder.File("in/standard.flv")),
          WriteFlv(DiscParams(TDiscShape::Anamorphic), Folder.File("in/anamorphic.flv"))});
  Core->SetMergeOn(true);
  Core->SetMergeKind(kind);
  ASSERT_TRUE(Core->Start());
  RunToEnd();

  const std::string merged = OutputFile("All.mp4");
  const TVideoShape shape = ReadVideoShape(merged);
  EXPECT_EQ(shape.Width, 720);
  EXPECT_EQ(shape.Height, 576);
  EXPECT_EQ(av_cmp_q(shape.SampleAspect, AVRational{1, 1}), 0);
  const std::vector<TDiscLayout> parts = ReadDiscLayouts(merged, {0.5, 1.5, 2.5});
  const double shown[] = {16.0 / 9.0, 4.0 / 3.0, 16.0 / 9.0};
  for (size_t part = 0; part < 3; ++part) EXPECT_EQ(FittedDiscProblem(parts[part], shown[part]), "") << "part " << part;
}

TEST_F(MergeRun, InputsOfEveryShapeKeepItInTheMergedFile) { ExpectMergedPartsKeepTheirShape(MergeInputFiles); }

// The converted files keep their own frames and pixel shapes; the merge
// fits them as it fits inputs.
TEST_F(MergeRun, ConvertedFilesOfEveryShapeKeepItInTheMergedFile) {
  ExpectMergedPartsKeepTheirShape(MergeOutputFiles);
  const std::pair<const char*, double> converted[] = {
      {"wide.mp4", 16.0 / 9.0}, {"standard.mp4", 4.0 / 3.0}, {"anamorphic.mp4", 16.0 / 9.0}};
  for (const auto& [name, aspect] : converted) {
    SCOPED_TRACE(name);
    EXPECT_NEAR(ReadVideoShape(OutputFile(name)).DisplayAspect(), aspect, 0.01);
    EXPECT_EQ(FittedDiscProblem(ReadDiscLayouts(OutputFile(name), {0.5})[0], aspect), "");
  }
}

// A file without sound and one without pictures merge with one that has
// both: the merged file plays them all, sound and pictures from start to
// end and in step.
TEST_F(MergeRun, FilesWithoutSoundOrPicturesMergeForTheirWholeLength) {
  // 1.2 s each, flashes and beeps at 0.8 s.
  const std::vector<std::string> files = {WriteFlv(FlashParams(1.2), Folder.File("in/both.flv")),
                                          WriteFlv(FlashParams(1.2, true, false), Folder.File("in/silent.flv")),
                                          WriteFlv(FlashParams(1.2, false, true), Folder.File("in/sound.flv"))};
  double total = 0;  // each part lasts as long as its longer stream
  for (const std::string& file : files) {
    const TStreamEnds own = ReadStreamEnds(file);
    total += std::max(own.Video, own.Audio);
  }
  const auto [group, profile] = ProfileOfType("MP4");
  Core->SetProfileSelection(group, profile);
  for (const int32_t kind : {MergeInputFiles, MergeOutputFiles}) {
    SCOPED_TRACE(kind == MergeInputFiles ? "inputs" : "converted files");
    Core->Clear();
    AddAll(files);
    Core->SetMergeOn(true);
    Core->SetMergeKind(kind);
    const std::string merged = OutputFile(Core->Row(3)[OutputName]);
    ASSERT_TRUE(Core->Start());
    RunToEnd();
    ASSERT_FALSE(Observer->MergeNotices.empty());
    EXPECT_TRUE(Observer->MergeNotices.back().Finished) << Observer->MergeNotices.back().ExceptionMsg;

    const TStreamEnds ends = ReadStreamEnds(merged);
    EXPECT_NEAR(ends.Video, total, 0.06);
    EXPECT_NEAR(ends.Audio, total, 0.06);
    // One flash in the first two parts, one beep in the first and the last.
    const TSyncMarks marks = ReadSyncMarks(merged);
    EXPECT_EQ(marks.Flashes.size(), 2u) << testing::PrintToString(marks.Flashes);
    EXPECT_EQ(marks.Beeps.size(), 2u) << testing::PrintToString(marks.Beeps);
    const std::vector<double> together = SyncOffsets(marks);
    ASSERT_EQ(together.size(), 1u);
    EXPECT_NEAR(together[0], 0.0, 0.045);
  }
}

}  // namespace
}  // namespace vexmora::test
