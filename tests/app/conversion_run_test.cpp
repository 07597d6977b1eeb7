// Runs of the conversion list end to end: several files at once, final names,
// the rebuild for the next run, stopping, and the steps after a run.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "profiles/language_texts.h"
#include "tests/app/app_test_support.h"
#include "tests/fixtures/file_contents.h"
#include "tests/fixtures/file_size_limit.h"
#include "tests/profiles/profile_test_support.h"

namespace vexmora::test {
namespace {

namespace fs = std::filesystem;
using enum TListCell;

using ConversionRun = CoreTest;

ino_t InodeOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST_F(ConversionRun, StoppingAWaitingRowStartsNoExtraTask) {
  const std::string c = MakeFlv("c.flv");
  AddAll({MakeFlv("a.flv"), MakeFlv("b.flv"), c});
  Core->SetThreadCount(1);
  ASSERT_TRUE(Core->Start());
  Core->Pause();  // row 1 holds its thread until we go on
  ASSERT_TRUE(Core->StopSelected(2));
  EXPECT_EQ(Core->RunningTaskCount(), 1);
  Core->Resume();
  RunToEnd();

  EXPECT_EQ(Observer->MostRunning, 1);
  EXPECT_TRUE(fs::exists(OutputFile("a.avi")));
  EXPECT_TRUE(fs::exists(OutputFile("b.avi")));
  EXPECT_FALSE(fs::exists(OutputFile("c.avi")));
  ASSERT_EQ(Observer->Ended.size(), 3u);
  EXPECT_FALSE(Observer->Ended[2].Finished);
  ASSERT_EQ(Observer->FinishedLists.size(), 1u);
  EXPECT_EQ(Observer->FinishedLists[0],
            std::vector<std::string>{"1. " + c + " -- " + LanguageTexts().Finished.UserStop});
}

TEST_F(ConversionRun, ThreeFilesOnTwoThreadsEndUnderTheirFinalNames) {
  const std::string a = MakeFlv("a.flv");
  const std::string wav = MakeWav("tone.wav");
  AddAll({a, MakeFlv("b.flv"), a});
  EXPECT_FALSE(Core->AddFilesToList(wav).Added);
  EXPECT_EQ(Core->AddErrors(), std::vector<std::string>{wav + ": " + LanguageTexts().Dialog.NotFlv});
  Core->SetThreadCount(2);
  Core->SetAfterConverterDone(acShutDown);

  ASSERT_TRUE(Core->Start());
  EXPECT_TRUE(Core->Converting());
  RunToEnd();

  EXPECT_FALSE(Core->Busy());
  EXPECT_GE(Observer->MostRunning, 1);
  EXPECT_LE(Observer->MostRunning, 2);
  ASSERT_EQ(Observer->Ended.size(), 3u);
  for (const auto& [row, info] : Observer->Ended) {
    EXPECT_TRUE(info.Finished) << row;
    EXPECT_FALSE(info.Exception) << info.ExceptionMsg;
  }
  for (const char* name : {"a.avi", "b.avi", "a_1.avi"}) EXPECT_NEAR(DurationOf(OutputFile(name)), 1.0, 0.2) << name;
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(Core->Row(row)[ProgressText], "100");
    EXPECT_EQ(Core->Row(row)[TickCount], "0");
  }
  EXPECT_TRUE(Observer->Warnings.empty());
  EXPECT_EQ(Observer->NoticeTexts, std::vector<std::string>{"All files conversion are completed."});
  EXPECT_EQ(Observer->FinishedLists, std::vector<std::vector<std::string>>{{}});
  EXPECT_EQ(Actions.Calls, std::vector<std::string>{"power off"});

  // The list is ready for another run and holds nothing in the folder.
  EXPECT_TRUE(Temporaries().empty());
  EXPECT_EQ(Core->RunningTaskCount(), 0);
  for (int row = 0; row < 3; ++row) EXPECT_FALSE(Core->OutFile(row).Produced);
}

// A final name never replaces a file the run did not write, an earlier
// run's output included: the output takes the next free name, and says so.
TEST_F(ConversionRun, ASecondRunKeepsTheFirstRunsOutputAndTakesTheNextName) {
  AddAll({MakeFlv("a.flv")});
  Core->SetAfterConverterDone(acExit);
  ASSERT_TRUE(Core->Start());
  RunToEnd();
  const ino_t first = InodeOf(OutputFile("a.avi"));
  ASSERT_NE(first, 0u);
  EXPECT_EQ(Core->Row(0).Note, "");

  ASSERT_TRUE(Core->Start());
  RunToEnd();
  EXPECT_EQ(InodeOf(OutputFile("a.avi")), first);
  EXPECT_NEAR(DurationOf(OutputFile("a_1.avi")), 1.0, 0.2);
  EXPECT_EQ(Core->Row(0)[OutputName], "a.avi");
  EXPECT_EQ(Core->Row(0).Note, "Saved as a_1.avi: a.avi was already there.");
  ASSERT_EQ(Observer->Placements.size(), 2u);
  EXPECT_EQ(Observer->Placements[1].Path, OutputFile("a_1.avi"));
  EXPECT_TRUE(Temporaries().empty());
  EXPECT_EQ(Actions.Calls, (std::vector<std::string>{"exit", "exit"}));
  Observer->ExpectViewMatches();
}

// A name the file system cannot hold is not a lost file: the output takes a
// shortened name, and the row says which.
TEST_F(ConversionRun, ANameTooLongForTheFileSystemIsShortenedAndTheRowSaysSo) {
  const auto [group, profile] = ProfileOfType("psp");
  Core->SetProfileSelection(group, profile);
  AddAll({MakeFlv(std::string(250, 'x') + ".flv")});
  ASSERT_GT(Core->Row(0)[OutputName].size(), 255u);
  ASSERT_TRUE(Core->Start());
  RunToEnd();
  ASSERT_EQ(Observer->Placements.size(), 1u);
  const TPlacement& placement = Observer->Placements[0];
  ASSERT_TRUE(placement.Placed) << placement.Error;
  EXPECT_LE(placement.Name.size(), 255u);
  EXPECT_GT(DurationOf(placement.Path), 0.5);
  EXPECT_EQ(Core->Row(0).Note.rfind("Saved as " + placement.Name + ": ", 0), 0u) << Core->Row(0).Note;
  EXPECT_TRUE(Temporaries().empty());
}

// A failed conversion leaves nothing, and in particular does not replace an
// older output of the same name.
TEST_F(ConversionRun, AFailedFileIsReportedAndLeavesAnOlderOutputAlone) {
  TProfileFields h263;  // H.263 takes only a few fixed picture sizes
  h263.Caption = "avi";
  h263.Type = "AVI";
  h263.VideoEncoder = "h263";
  h263.Resolution = "300*200";
  h263.AudioEncoder = "mp3";
  const int32_t group = Table.ColumnCount();
  Table.SetCell(group, 0, CellOf(h263));
  AddAll({MakeFlv("good.flv")});
  Core->SetProfileSelection(group, 0);
  AddAll({MakeFlv("bad.flv")});
  std::ofstream(OutputFile("bad.avi")) << "an older output";
  ASSERT_TRUE(Core->Start());
  RunToEnd();

  ASSERT_EQ(Observer->Ended.size(), 2u);
  EXPECT_FALSE(Observer->Ended[0].Exception);
  EXPECT_TRUE(Observer->Ended[1].Exception);
  EXPECT_EQ(Observer->Warnings, std::vector<std::string>{"bad.flv: " + Observer->Ended[1].ExceptionMsg});
  // The row and the closing notice say which file failed and why, and how many converted.
  EXPECT_EQ(Core->Row(0).Outcome, TRowOutcome::Converted);
  EXPECT_EQ(Core->Row(1).Outcome, TRowOutcome::Failed);
  EXPECT_EQ(Core->Row(1).Note, "Failed: " + Observer->Ended[1].ExceptionMsg);
  EXPECT_EQ(Observer->NoticeTexts, std::vector<std::string>{"1 of 2 files were converted."});
  ASSERT_EQ(Observer->FinishedLists.size(), 1u);
  EXPECT_EQ(Observer->FinishedLists[0],
            std::vector<std::string>{"1. " + Core->InFile(1) + " -- Failed: " + Observer->Ended[1].ExceptionMsg});
  EXPECT_NEAR(DurationOf(OutputFile("good.avi")), 1.0, 0.2);
  EXPECT_EQ(ReadWholeFile(OutputFile("bad.avi")), "an older output");
  EXPECT_TRUE(Temporaries().empty());
}

// The disk fills up as the output is completed: the file is broken, however
// well its packets went, and must not replace the older one.
TEST_F(ConversionRun, AFailedTrailerIsReportedAndLeavesAnOlderOutputAlone) {
  AddAll({MakeFlv("a.flv")});
  std::ofstream(OutputFile("a.avi")) << "an older output";
  ASSERT_TRUE(Core->Start());
  {
    // A short output stays in the library's write buffer until its trailer.
    TFileSizeLimit disk(10000);
    RunToEnd();
  }

  ASSERT_EQ(Observer->Ended.size(), 1u);
  EXPECT_FALSE(Observer->Ended[0].Finished);
  EXPECT_TRUE(Observer->Ended[0].Exception);
  EXPECT_EQ(Observer->Ended[0].ExceptionMsg, "av_write_trailer(): Error while writing output (File too large)");
  EXPECT_EQ(ReadWholeFile(OutputFile("a.avi")), "an older output");
}

// Outcome by outcome, whatever the timing: finished files are complete, the
// stopped one is playable, one that never started leaves nothing behind.
TEST_F(ConversionRun, StopAllKeepsWhatWasWrittenUnderFinalNames) {
  AddAll({MakeFlv("a.flv"), MakeFlv("long.flv", 30.0), MakeFlv("c.flv")});
  std::ofstream(OutputFile("c.avi")) << "an older output";
  Core->SetThreadCount(1);
  Core->SetAfterConverterDone(acOpenOutputFolder);
  // Frequent reports, so the long file is caught having written something.
  Core->SetProgressInterval(100);
  ASSERT_TRUE(Core->Start());
  Loop.RunUntil([&] { return Core->Row(1)[TickCount] != "0"; });
  Core->StopAll();
  EXPECT_TRUE(Core->UserStopedAll());
  RunToEnd();

  ASSERT_EQ(Observer->Ended.size(), 3u);
  EXPECT_TRUE(Observer->Ended[0].Finished);
  EXPECT_NEAR(DurationOf(OutputFile("a.avi")), 1.0, 0.2);
  EXPECT_FALSE(Observer->Ended[1].Finished);
  const double stopped = DurationOf(OutputFile("long.avi"));
  EXPECT_GT(stopped, 0.0);
  EXPECT_LT(stopped, 29.0);
  EXPECT_FALSE(Observer->Ended[2].Finished);
  EXPECT_FALSE(Observer->Ended[2].Exception);
  EXPECT_EQ(DurationOf(OutputFile("c.avi")), -1) << "the older file stays";
  EXPECT_TRUE(Observer->NoticeTexts.empty());
  EXPECT_TRUE(Actions.Calls.empty());
  EXPECT_TRUE(Temporaries().empty());
}

// A file gone since it was listed fails when its turn comes; the others
// convert, and the row stays for the user to see.
TEST_F(ConversionRun, AnInputGoneSinceItWasListedFailsWhenItsTurnComes) {
  const std::string b = MakeFlv("b.flv");
  AddAll({MakeFlv("a.flv"), b, MakeFlv("c.flv")});
  fs::remove(b);
  ASSERT_TRUE(Core->Start());
  RunToEnd();
  ASSERT_EQ(Observer->Ended.size(), 3u);
  EXPECT_TRUE(Observer->Ended[1].Exception);
  EXPECT_EQ(Observer->Ended[1].ExceptionMsg.rfind("File open error! ", 0), 0u) << Observer->Ended[1].ExceptionMsg;
  EXPECT_EQ(Observer->Warnings, std::vector<std::string>{"b.flv: " + Observer->Ended[1].ExceptionMsg});
  EXPECT_TRUE(fs::exists(OutputFile("a.avi")));
  EXPECT_TRUE(fs::exists(OutputFile("c.avi")));
  EXPECT_FALSE(fs::exists(OutputFile("b.avi")));
  EXPECT_EQ(Core->RowCount(), 3);
  EXPECT_TRUE(Temporaries().empty());
}

// A temporary taken away during the run (by a program that ignores its
// lock) fails its row, and the row names no other file as its output.
TEST_F(ConversionRun, AnOutputLostDuringTheRunIsAFailureOfItsRow) {
  AddAll({MakeFlv("clip.flv")});
  std::ofstream(OutputFile("clip.avi")) << "another program's output";
  ASSERT_TRUE(Core->Start());
  const std::string temporary = Core->OutFile(0).Path;
  ASSERT_FALSE(temporary.empty()) << "the task starts with the run";
  ASSERT_TRUE(fs::remove(temporary));
  RunToEnd();

  ASSERT_EQ(Observer->Placements.size(), 1u);
  EXPECT_FALSE(Observer->Placements[0].Placed);
  EXPECT_EQ(Observer->Placements[0].Error, "the converted file " + temporary + " is gone");
  EXPECT_EQ(Core->Row(0).Note, "Could not be saved as clip.avi: the converted file " + temporary + " is gone.");
  EXPECT_FALSE(fs::exists(OutputFile("clip_1.avi")));
  EXPECT_TRUE(Temporaries().empty());
}

TEST_F(ConversionRun, StopSelectedListsTheFileAndTheOthersGoOn) {
  const std::string longInput = MakeFlv("long.flv", 30.0);
  AddAll({MakeFlv("a.flv"), longInput, MakeFlv("c.flv")});
  Core->SetThreadCount(2);
  Core->SetAfterConverterDone(acOpenOutputFolder);
  ASSERT_TRUE(Core->Start());
  EXPECT_FALSE(Core->StopSelected(3));
  ASSERT_TRUE(Core->StopSelected(1));
  RunToEnd();

  EXPECT_FALSE(Observer->Ended[1].Finished);
  EXPECT_TRUE(Observer->Ended[0].Finished);
  EXPECT_TRUE(Observer->Ended[2].Finished);
  EXPECT_NEAR(DurationOf(OutputFile("c.avi")), 1.0, 0.2);
  ASSERT_EQ(Observer->FinishedLists.size(), 1u);
  EXPECT_EQ(Observer->FinishedLists[0],
            std::vector<std::string>{"1. " + longInput + " -- Users to stop conversion."});
  EXPECT_EQ(Actions.Calls, std::vector<std::string>{"open " + Core->OutputFolder()});
}

TEST_F(ConversionRun, PauseHoldsTheRunUntilResume) {
  AddAll({MakeFlv("a.flv")});
  ASSERT_TRUE(Core->Start());
  Core->Pause();
  EXPECT_TRUE(Core->Paused());
  EXPECT_FALSE(Core->Start());
  Core->Resume();
  EXPECT_FALSE(Core->Paused());
  RunToEnd();
  EXPECT_TRUE(Observer->Ended[0].Finished);
  EXPECT_TRUE(fs::exists(OutputFile("a.avi")));
}

// A view's preview panel gets the pictures of the running files, each with
// its row, while the realtime preview is switched on and off during the run.
TEST_F(ConversionRun, PreviewPicturesNameTheirRowsWhilePreviewIsToggled) {
  AddAll({MakeFlv("a.flv"), MakeFlv("b.flv"), MakeFlv("c.flv")});
  Core->SetThreadCount(2);
  std::map<int, int> pictures;  // by row
  int emptyPictures = 0;
  Core->SetPreviewPictures([&](int row, const TPreviewInfo& info) {
    ++pictures[row];
    if (info.Bitmap == nullptr || info.Bitmap->Width() <= 0) ++emptyPictures;
  });
  ASSERT_TRUE(Core->Start());
  for (int toggle = 0; Core->Converting(); ++toggle) {
    Core->SetRealtimePreview(toggle % 2 == 0);
    Loop.ProcessOnce(std::chrono::milliseconds(5));
  }
  RunToEnd();

  EXPECT_EQ(pictures.size(), 3u);
  for (const auto& [row, count] : pictures) EXPECT_GT(count, 0) << row;
  EXPECT_EQ(emptyPictures, 0);
  for (const char* name : {"a.avi", "b.avi", "c.avi"}) EXPECT_NEAR(DurationOf(OutputFile(name)), 1.0, 0.2) << name;
  Core->SetPreviewPictures(nullptr);
}

}  // namespace
}  // namespace vexmora::test
