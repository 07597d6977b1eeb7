// The conversion list without running it: rows, tasks, entries and parallel
// lists in step, output names, refusals, removal, merging rows, the rebuild.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/core/list_formats.h"
#include "profiles/language_texts.h"
#include "tests/app/app_test_support.h"
#include "tests/fixtures/flv_fixtures.h"

namespace vexmora::test {
namespace {

namespace fs = std::filesystem;
using enum TListCell;

using ConversionList = CoreTest;

// Rows, entries and parallel lists in step; a listed file has no temporary
// (its task is made when a run reaches it).
void ExpectAligned(TAppCore& core) {
  // Counts files alone, so the loop below stops short of the merge row, which has no entry or
  // output file of its own to compare.
  const int files = core.FileRowCount();
  EXPECT_EQ(core.RowCount(), files + (core.MergeOn() ? 1 : 0));
  for (int row = 0; row < files; ++row) {
    EXPECT_EQ(core.InFile(row), core.Entry(row).FileName);
    EXPECT_EQ(core.OutFile(row).Path, "");
    EXPECT_EQ(core.Row(row)[TempName], "");
    EXPECT_EQ(core.Row(row)[OutputName], core.Entry(row).OutputFileName);
  }
}

TEST_F(ConversionList, AddsRowsWithTheirCellsAndNumbersRepeatedNames) {
  const std::string input = MakeFlv("clip.flv", 2.0);
  // The same path twice is no error: each mention becomes its own row with its own output name.
  AddAll({input, input});

  ASSERT_EQ(Core->RowCount(), 2);
  ExpectAligned(*Core);
  const TListRow& first = Core->Row(0);
  EXPECT_EQ(first.Caption, "clip.flv");
  EXPECT_EQ(first[DurationText], "00:02");
  EXPECT_EQ(first[FullDurationText], "00:02");
  // Without a clip the whole file counts, so the expected text comes straight from the size on
  // disk and equals the full size checked next.
  EXPECT_EQ(first[InputSizeText], SizeText(BytesToMiB(static_cast<int64_t>(fs::file_size(input)))));
  EXPECT_EQ(first[InputSizeText], first[FullInputSizeText]);
  EXPECT_EQ(first[OutputName], "clip.avi");
  EXPECT_EQ(first[ProgressText], "");
  EXPECT_EQ(first[TimesText], "00:00/00:00");
  EXPECT_EQ(first[TickCount], "0");
  // Two seconds at the profile's 1000 + 128 kbit/s.
  EXPECT_EQ(first[OutputSizeText], EstimatedSizeText(2.0 * 1128000 / 8 / 1000 / 1024));

  // No clip.avi exists on disk yet, so the number can only come from the name the first row has
  // already claimed.
  EXPECT_EQ(Core->Row(1)[OutputName], "clip_1.avi");
  EXPECT_TRUE(Temporaries().empty()) << "a listed file holds nothing in the output folder";
  EXPECT_EQ(Core->OutputKind(0), "1");
  EXPECT_FALSE(Core->OutFile(0).Produced);
  EXPECT_EQ(Core->FinalOutputPath(1), OutputFile("clip_1.avi"));
  // The folder differs from the output folder and still matches: the lookup goes by file name
  // alone.
  EXPECT_TRUE(Core->FileInList1("/anywhere/clip_1.avi"));
  EXPECT_FALSE(Core->FileInList1("/anywhere/clip_2.avi"));
}

TEST_F(ConversionList, NamesTakenInTheOutputFolderAreSkipped) {
  std::ofstream(OutputFile("clip.avi")) << "old";
  std::ofstream(OutputFile("clip_1.avi")) << "old";
  AddAll({MakeFlv("clip.flv")});
  // Both clip.avi and clip_1.avi are on disk, so the search goes on to the first free number, 2.
  EXPECT_EQ(Core->Row(0)[OutputName], "clip_2.avi");
}

TEST_F(ConversionList, RefusesWhatIsNoFlashVideoAndCollectsTheErrors) {
  const std::string wav = MakeWav("tone.wav");
  const std::string noise = WriteFlvFixture(TFlvFixture::RandomBytes, Folder.File("in"));
  const std::string flv = MakeFlv("clip.flv");

  const TAddResult refused = Core->AddFilesToList(wav);
  EXPECT_FALSE(refused.Added);
  EXPECT_EQ(refused.Reason, LanguageTexts().Dialog.NotFlv);
  EXPECT_FALSE(Core->AddFilesToList(noise).Added);
  EXPECT_TRUE(Core->AddFilesToList(flv).Added);

  // A file that cannot be opened is listed with why, as the probe says it.
  EXPECT_EQ(Core->AddErrors(),
            (std::vector<std::string>{wav + ": " + "is not Flash Video file. ", noise + ": Error while parsing header"}));
  // The two refused files leave no row behind, only their error lines.
  EXPECT_EQ(Core->RowCount(), 1);
  ExpectAligned(*Core);
}

TEST_F(ConversionList, AClipChangesWhatTheRowPromisesAndAWizardMayDecline) {
  const std::string input = MakeFlv("clip.flv", 2.0);
  int asked = 0;
  // The callback runs before the row exists, so the index it gets is the one the new row would
  // take: the current number of files.
  Core->ConfirmNewEntry = [&](TOutFileSet& entry, TCustomAVProbe&, int index) {
    EXPECT_EQ(index, Core->FileRowCount());
    entry.chkCutClipChecked = true;
    entry.trcPreviewSelStart = 0;
    // Positions are in microseconds: 0 to 1000000 keeps the first second of the two, hence 00:01
    // below.
    entry.trcPreviewSelEnd = 1000000;
    // Accepts the first call and declines the second. Both calls edit the entry, but the declined
    // edits must not reach the list.
    return ++asked == 1;
  };
  AddAll({input});
  EXPECT_FALSE(Core->AddFilesToList(input).Added);  // declined
  EXPECT_EQ(asked, 2);
  ASSERT_EQ(Core->RowCount(), 1);
  ExpectAligned(*Core);
  const TListRow& row = Core->Row(0);
  EXPECT_EQ(row[DurationText], "00:01");
  EXPECT_EQ(row[FullDurationText], "00:02");
  // The clip's input size is a share of the file, while the full size stays that of the whole
  // file.
  EXPECT_LT(ParseSizeText(row[InputSizeText]), ParseSizeText(row[FullInputSizeText]));
}

TEST_F(ConversionList, MergeRowTotalsTheFilesAndLeavesWithTheSecondToLastFile) {
  // Occupies the merge row's first choice of name. Its number follows without an underscore, so
  // the next one is All1.avi, unlike clip_1.avi for a file row.
  std::ofstream(OutputFile("All.avi")) << "old";
  const std::string a = MakeFlv("a.flv", 1.0);
  const std::string b = MakeFlv("b.flv", 2.0);
  AddAll({a, b});
  Core->SetMergeOn(true);
  ASSERT_TRUE(Core->MergeOn());
  ASSERT_EQ(Core->RowCount(), 3);
  EXPECT_TRUE(Core->IsMergeRow(2));
  // Valid only for the checks up to the next AddAll, which moves the merge row from 2 to 3; after
  // that the row is fetched again by index.
  const TListRow* merge = &Core->Row(2);
  EXPECT_EQ(merge->Caption, "[Above All]");
  EXPECT_EQ((*merge)[DurationText], "00:03");
  EXPECT_EQ((*merge)[OutputName], "All1.avi");
  EXPECT_EQ((*merge)[TimesText], "00:00/00:00");
  // One merged output of 1 + 2 seconds: 1128000 / 8 * 3 is 423000 bytes, before the division to
  // the displayed unit.
  EXPECT_EQ((*merge)[OutputSizeText], EstimatedSizeText(1128000.0 / 8 * 3 / 1000 / 1024));

  // A file added later lands before the merge row and counts in its totals.
  AddAll({MakeFlv("c.flv", 1.0)});
  ASSERT_EQ(Core->RowCount(), 4);
  ExpectAligned(*Core);
  EXPECT_EQ(Core->Row(3)[DurationText], "00:04");
  EXPECT_EQ(Core->Row(2).Caption, "c.flv");

  // Kind "outputs" totals what the conversions produce: a clip counts short.
  TOutFileSet clipped = Core->Entry(1);
  // The edit is made on a copy, and the list changes only when ApplyEntry takes it.
  clipped.chkCutClipChecked = true;
  clipped.trcPreviewSelEnd = 1000000;
  ASSERT_TRUE(Core->ApplyEntry(1, clipped).Done);
  ExpectAligned(*Core);
  EXPECT_EQ(Core->Row(1)[DurationText], "00:01");
  // Outputs are now 1 + 1 + 1 seconds, since b.flv is cut to one; the inputs still add up to 1 + 2
  // + 1.
  Core->SetMergeKind(MergeOutputFiles);
  EXPECT_EQ(Core->Row(3)[DurationText], "00:03");
  Core->SetMergeKind(MergeInputFiles);
  EXPECT_EQ(Core->Row(3)[DurationText], "00:04");

  // Removing the merge row does nothing; removing files down to one ends merging.
  Core->RemoveRows({3, 0});
  EXPECT_TRUE(Core->MergeOn());
  EXPECT_EQ(Core->RowCount(), 3);
  ExpectAligned(*Core);
  // Row 1 is now c.flv. With b.flv alone there is nothing to merge, so the merge row goes too and
  // one row is left.
  Core->RemoveRows({1});
  EXPECT_FALSE(Core->MergeOn());
  ASSERT_EQ(Core->RowCount(), 1);
  EXPECT_EQ(Core->InFile(0), b);
  ExpectAligned(*Core);

  Core->Clear();
  EXPECT_EQ(Core->RowCount(), 0);
  ExpectAligned(*Core);
}

TEST_F(ConversionList, ATaskThatFailsItsCheckLeavesTheRowAsItWas) {
  AddAll({MakeFlv("a.flv"), MakeFlv("b.flv")});
  // A copy, not a reference, or the comparison at the end would check the row against itself.
  const TListRow before = Core->Row(1);
  TInputOptions in;
  // Nothing was created under this name, so opening the input fails and the task is refused before
  // it can touch row 1.
  in.FileName = Folder.File("in/gone.flv");
  EXPECT_FALSE(Core->InsertTaskToList(1, in, TComposedOutput{}));
  ASSERT_EQ(Observer->Errors.size(), 1u);
  // Searching backwards from position 0 is a prefix test; the rest of the message is left open.
  EXPECT_EQ(Observer->Errors[0].rfind("File open error! ", 0), 0u) << Observer->Errors[0];
  ASSERT_EQ(Core->RowCount(), 2);
  EXPECT_EQ(Core->Row(1).SubItems, before.SubItems);
  ExpectAligned(*Core);
}

TEST_F(ConversionList, AKeptOutputSurvivesTheCleanUpOfLeftoverTemporariesUntilItChanges) {
  std::ofstream(OutputFile(".~temp4.avi")) << "an output that could not take its name";
  std::ofstream(OutputFile(".~temp5.avi")) << "left by a run that ended midway";
  Core->KeptOutputs().SetListFile(Folder.File("KeptOutputs.lst"));
  Core->KeptOutputs().Add(OutputFile(".~temp4.avi"));
  // The next program reads the list.
  TAppCore next(Table, Loop);
  next.KeptOutputs().SetListFile(Folder.File("KeptOutputs.lst"));
  // This second core shares nothing with the fixture's but the list file, so it needs the output
  // folder set before it can clean it.
  next.SetOutputFolder(Folder.File("out"));
  // Only .~temp5.avi goes; .~temp4.avi is on the list read from the file.
  EXPECT_EQ(next.DeleteTempFile(), 1);
  EXPECT_EQ(Temporaries(), std::vector<std::string>{".~temp4.avi"});
  // Another file under that name later is a leftover like any other.
  std::ofstream(OutputFile(".~temp4.avi")) << "a run that ended midway";
  // The entry protects the file as it was when added, not its name, so the rewritten .~temp4.avi
  // is deleted.
  EXPECT_EQ(next.DeleteTempFile(), 1);
  EXPECT_TRUE(Temporaries().empty());
}

TEST_F(ConversionList, ALocalNameThatLooksLikeAnAddressIsOpenedAsAFile) {
  MakeFlv("pipe:x.flv");
  const fs::path before = fs::current_path();
  // The name must stay relative to look like FFmpeg's pipe protocol, so the test steps into the
  // input folder.
  fs::current_path(Folder.File("in"));
  const TAddResult added = Core->AddFilesToList("pipe:x.flv");
  // Restored before the assertion, which leaves the test on failure and would strand later tests
  // in the wrong folder.
  fs::current_path(before);
  ASSERT_TRUE(added.Added) << added.Reason;
  // The row keeps the full path, so it still finds its file after the working folder changes.
  EXPECT_EQ(Core->InFile(0), Folder.File("in/pipe:x.flv"));
  EXPECT_EQ(Core->Row(0)[OutputName], "pipe:x.avi");
}

TEST_F(ConversionList, LeftoverTemporariesAreDeletedButNotThoseOfLiveTasks) {
  AddAll({MakeFlv("a.flv")});  // holds no temporary while listed
  // Only names this program gives its temporaries are its own.
  const std::vector<std::string> others{"keep.avi", "~temp.avi", ".~temp-notes.txt", ".~tempest.doc",
                                        ".~temporary holiday.avi", ".~temp01.avi", ".~temp.AVI", ".~temp_x.mp4"};
  // Near misses of the pattern, such as a leading zero, an upper-case extension or an unknown
  // suffix; each must survive.
  for (const std::string& name : others) std::ofstream(OutputFile(name)) << "x";
  for (const char* name : {".~temp5.avi", ".~temp7_psp.mp4"}) std::ofstream(OutputFile(name)) << "x";
  std::string livePath = OutputFile(".~temp.avi");
  const TTemporaryLock live = TTemporaryLock::Create(livePath, nullptr);  // a task of another running program
  ASSERT_TRUE(live.Holds());
  // The same temporary name one level down shows that the clean-up does not descend into
  // subfolders.
  fs::create_directories(OutputFile("sub"));
  std::ofstream(OutputFile("sub/.~temp.avi")) << "x";
  // The two are .~temp5.avi and .~temp7_psp.mp4. The lock above has to be held until this call
  // returns, as it alone keeps .~temp.avi.
  EXPECT_EQ(Core->DeleteTempFile(), 2);
  EXPECT_FALSE(fs::exists(OutputFile(".~temp5.avi")));
  EXPECT_TRUE(fs::exists(OutputFile(".~temp.avi")));
  for (const std::string& name : others) EXPECT_TRUE(fs::exists(OutputFile(name))) << name;
  EXPECT_TRUE(fs::exists(OutputFile("sub/.~temp.avi")));
}

}  // namespace
}  // namespace vexmora::test
