// Editing rows already in the list: moving, renaming, edits and profile
// changes, each followed by a view that only applies the core's row notices.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/app/app_test_support.h"
#include "tests/fixtures/file_contents.h"

namespace vexmora::test {
namespace {

namespace fs = std::filesystem;
using enum TListCell;

class ListEditing : public CoreTest {
 protected:
  // Compares the places that hold a row's names, the input path, the entry and the shown cells,
  // and then the view built from notices alone. A change that updates one and forgets another
  // fails here.
  void ExpectAligned() {
    for (int row = 0; row < Core->FileRowCount(); ++row) {
      EXPECT_EQ(Core->InFile(row), Core->Entry(row).FileName);
      EXPECT_EQ(Core->Row(row)[OutputName], Core->Entry(row).OutputFileName);
    }
    Observer->ExpectViewMatches();
  }

  // The mark identifies a row of the view wherever it moves, so a test remembers it and later asks
  // for its row. A row beyond the view throws.
  int MarkOf(int row) const { return Observer->View.at(static_cast<std::size_t>(row)).Mark; }
};

// Only b lasts two seconds, so the length of mine.avi at the end shows whether the task moved
// together with its name.
TEST_F(ListEditing, AMovedRowTakesItsTaskNameAndSelectionAlong) {
  const std::string a = MakeFlv("a.flv", 1.0);
  const std::string b = MakeFlv("b.flv", 2.0);
  const std::string c = MakeFlv("c.flv", 1.0);
  AddAll({a, b, c});
  ASSERT_TRUE(Core->RenameOutput(1, "mine").Renamed());
  const int selected = MarkOf(1);

  // The first row cannot go up and the last cannot go down; both calls return false and change
  // nothing.
  EXPECT_FALSE(Core->MoveUp(0));
  EXPECT_FALSE(Core->MoveDown(2));
  ASSERT_TRUE(Core->MoveUp(1));
  EXPECT_EQ(Observer->RowOfMark(selected), 0);
  EXPECT_EQ(Core->InFile(0), b);
  EXPECT_EQ(Core->Row(0)[OutputName], "mine.avi");
  EXPECT_EQ(Core->Row(1)[OutputName], "a.avi");
  ExpectAligned();
  // After the move up the order is b, a, c. These two calls take b from row 0 to 1 and then to 2,
  // which gives a, c, b.
  ASSERT_TRUE(Core->MoveDown(0));
  ASSERT_TRUE(Core->MoveDown(1));
  EXPECT_EQ(Observer->RowOfMark(selected), 2);
  EXPECT_EQ(Core->InFile(2), b);
  ExpectAligned();

  // With merging on the merge row stays last.
  Core->SetMergeOn(true);
  ASSERT_TRUE(Core->IsMergeRow(3));
  // Row 2 is the last file row, so a move down would put it below the merge row.
  EXPECT_FALSE(Core->MoveDown(2));
  EXPECT_FALSE(Core->MoveUp(3));
  Core->SetMergeOn(false);

  // An input that is gone cannot move.
  fs::remove(c);
  EXPECT_FALSE(Core->MoveUp(1));
  EXPECT_EQ(Core->InFile(1), c);
  ExpectAligned();
  // The row of the deleted input has to go before the start, so that the run holds only files that
  // can be converted.
  Core->RemoveRows({1});

  // What the user notices: the moved file is converted under its own name.
  ASSERT_TRUE(Core->Start());
  RunToEnd();
  EXPECT_NEAR(DurationOf(OutputFile("mine.avi")), 2.0, 0.3);
  EXPECT_NEAR(DurationOf(OutputFile("a.avi")), 1.0, 0.3);
  ExpectAligned();
}

// Every refused text must leave both the shown name and the entry at clip.avi. The run at the end
// then shows that the outputs land in the output folder and that the foreign file there is
// untouched.
TEST_F(ListEditing, RenamesStayPlainNamesInTheOutputFolder) {
  AddAll({MakeFlv("clip.flv"), MakeFlv("other.flv")});
  // Its content is read again after the run, which would reveal an overwrite.
  std::ofstream(OutputFile("taken.avi")) << "someone else's";
  struct TCase {
    std::string Text;
    TNameProblem Problem;
  } cases[] = {
      {"../outside", TNameProblem::ForbiddenCharacter},
      {"/tmp/absolute", TNameProblem::ForbiddenCharacter},
      {"a:b", TNameProblem::ForbiddenCharacter},
      {"what?", TNameProblem::ForbiddenCharacter},
      {"tab\there", TNameProblem::ForbiddenCharacter},
      {".~temp9", TNameProblem::NotAName},
      // With ".avi" one byte more than a file name may hold; never cut short.
      {std::string(252, 'x'), TNameProblem::TooLong},
      {"taken", TNameProblem::FileExists},
      {"other", TNameProblem::InList},
      {"", TNameProblem::Empty},
  };
  for (const TCase& test : cases) {
    const TRenameResult result = Core->RenameOutput(0, test.Text);
    EXPECT_EQ(result.Problem, test.Problem) << test.Text;
    EXPECT_EQ(Core->Row(0)[OutputName], "clip.avi") << test.Text;
    EXPECT_EQ(Core->Entry(0).OutputFileName, "clip.avi") << test.Text;
  }
  // Messages are compared whole, down to the blank after the full stop.
  EXPECT_EQ(Core->RenameOutput(0, "taken").Message, "taken.avi : This file already exists, can not be renamed. ");
  EXPECT_EQ(Core->RenameOutput(0, "other").Message, "other.avi : This file has been in the list, can not be renamed. ");
  // SetOutputName is given the name with its extension and is held to the same rules as
  // RenameOutput.
  EXPECT_EQ(Core->SetOutputName(0, "../outside.avi").Problem, TNameProblem::ForbiddenCharacter);
  EXPECT_EQ(Core->SetOutputName(0, "..").Problem, TNameProblem::NotAName);
  // 300 characters and the four of ".avi" make 304 bytes. The message quotes the first 40
  // characters and counts the full name.
  EXPECT_EQ(Core->RenameOutput(0, std::string(300, 'x')).Message,
            std::string(40, 'x') + "... : This name is too long: a file name holds at most 255 bytes, this one 304.");
  EXPECT_TRUE(Core->RenameOutput(0, std::string(251, 'y')).Renamed());  // exactly 255 bytes with ".avi"
  EXPECT_TRUE(Core->RenameOutput(0, "clip").Renamed());  // its own name
  EXPECT_TRUE(Core->RenameOutput(0, "new name").Renamed());
  // This helper removes the characters that a rename would refuse.
  EXPECT_EQ(DropForbiddenNameCharacters("a/b?c\\d"), "abcd");
  ExpectAligned();

  ASSERT_TRUE(Core->Start());
  RunToEnd();
  EXPECT_TRUE(fs::exists(OutputFile("new name.avi")));
  EXPECT_TRUE(fs::exists(OutputFile("other.avi")));
  EXPECT_FALSE(fs::exists(Folder.File("outside.avi")));
  EXPECT_FALSE(fs::exists("/tmp/absolute.avi"));
  EXPECT_EQ(ReadWholeFile(OutputFile("taken.avi")), "someone else's");
}

// A refused edit must leave no trace in row, entry or mark, and an accepted one must change the
// row in place. Edits are made on a copy of the entry and reach the list through ApplyEntry.
TEST_F(ListEditing, AnEditTheEngineRefusesLeavesTheRowAsItWas) {
  AddAll({MakeFlv("a.flv", 1.0), MakeFlv("b.flv", 2.0)});
  const TListRow before = Core->Row(1);
  const TOutFileSet entryBefore = Core->Entry(1);
  const int mark = MarkOf(1);

  TOutFileSet edited = Core->Entry(1);
  edited.chkCropChecked = true;
  edited.edtCropTopText = "400";  // the picture is 120 high
  const TEditResult refused = Core->ApplyEntry(1, edited);
  EXPECT_FALSE(refused.Done);
  EXPECT_NE(refused.Reason.find("crop"), std::string::npos) << refused.Reason;
  // The reason comes back in the result and also reaches the observer, once, as part of its error
  // text.
  ASSERT_EQ(Observer->Errors.size(), 1u);
  EXPECT_NE(Observer->Errors[0].find(refused.Reason), std::string::npos);
  ASSERT_EQ(Core->RowCount(), 2);
  EXPECT_EQ(Core->Row(1).SubItems, before.SubItems);
  EXPECT_EQ(Core->Entry(1), entryBefore);
  EXPECT_EQ(Observer->RowOfMark(mark), 1);
  ExpectAligned();

  // An edit that the engine takes changes the row in place.
  edited = Core->Entry(1);
  edited.chkCutClipChecked = true;
  edited.trcPreviewSelStart = 0;
  // The selection is in microseconds: 0 to 1000000 keeps one second of the two, so the row shows
  // 00:01 and the output lasts about one second.
  edited.trcPreviewSelEnd = 1000000;
  ASSERT_TRUE(Core->ApplyEntry(1, edited).Done);
  EXPECT_EQ(Core->Row(1)[DurationText], "00:01");
  EXPECT_EQ(Core->Row(1)[OutputName], "b.avi");
  EXPECT_EQ(Observer->RowOfMark(mark), 1);
  ExpectAligned();

  ASSERT_TRUE(Core->Start());
  RunToEnd();
  EXPECT_NEAR(DurationOf(OutputFile("b.avi")), 1.0, 0.3);
  EXPECT_TRUE(fs::exists(OutputFile("a.avi")));
}

// Rows 0 and 2 are files and row 3 is the merge row; row 1 is not passed and keeps .avi. The new
// profile replaces just the extension, so the renamed row becomes mine.mp4. The profile of the
// merge row is read from MergeProfile1 and MergeProfile2.
TEST_F(ListEditing, AnotherProfileChangesTheSelectedRowsAndTheMergedName) {
  AddAll({MakeFlv("a.flv"), MakeFlv("b.flv"), MakeFlv("c.flv")});
  ASSERT_TRUE(Core->RenameOutput(2, "mine").Renamed());
  Core->SetMergeOn(true);
  ASSERT_EQ(Core->Row(3)[OutputName], "All.avi");
  const auto [group, profile] = ProfileOfType("MP4");

  const std::vector<TEditResult> results = Core->ChangeProfile({0, 2, 3}, group, profile);
  ASSERT_EQ(results.size(), 3u);
  for (const TEditResult& result : results) EXPECT_TRUE(result.Done) << result.Reason;
  EXPECT_EQ(Core->Row(0)[OutputName], "a.mp4");
  EXPECT_EQ(Core->Row(1)[OutputName], "b.avi");
  EXPECT_EQ(Core->Row(2)[OutputName], "mine.mp4");
  EXPECT_EQ(Core->Row(3)[OutputName], "All.mp4");
  EXPECT_EQ(Core->Entry(0).cbxProfile1ItemIndex, group);
  EXPECT_EQ(Core->Entry(0).cbxProfile2ItemIndex, profile);
  EXPECT_EQ(Core->MergeProfile1(), group);
  EXPECT_EQ(Core->MergeProfile2(), profile);
  ExpectAligned();
}

// The mark follows c: d is added behind it and it stays at row 2, then the removal of rows 0 and 1
// brings it to row 0.
TEST_F(ListEditing, RowNoticesKeepAViewInStepThroughAddsRemovalsAndClear) {
  AddAll({MakeFlv("a.flv"), MakeFlv("b.flv"), MakeFlv("c.flv")});
  const int third = MarkOf(2);
  Core->SetMergeOn(true);
  AddAll({MakeFlv("d.flv")});
  ExpectAligned();
  EXPECT_EQ(Observer->RowOfMark(third), 2);
  Core->RemoveRows({0, 1});
  ExpectAligned();
  EXPECT_EQ(Observer->RowOfMark(third), 0);
  Core->RemoveRows({1});  // one file left: merging ends
  ExpectAligned();
  EXPECT_FALSE(Core->MergeOn());
  // Clear must send one reset, so the count before it is kept for comparison.
  const int resets = Observer->Resets;
  Core->Clear();
  EXPECT_EQ(Observer->Resets, resets + 1);
  ExpectAligned();
}

}  // namespace
}  // namespace vexmora::test
