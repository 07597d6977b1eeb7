/*
 * Checks how a profile file becomes a table with a column for each group and a row for each
 * profile, how lists show that table, and how user-made profiles are saved, renamed and deleted.
 * The tests write an INI file, load it into a store and attach lists to the store's tree. An edit
 * changes the file and the shared tree, and the other attached lists follow. The editor's lists
 * must be filled before a save, because their current cell is the source of the new profile. Some
 * tests load the file into a second store to see what a restart finds.
 */
#include "profiles/profile_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ini_file.h"
#include "profiles/profile_options.h"
#include "profiles/user_profiles.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/profiles/profile_test_support.h"

namespace vexmora::test {
namespace {

const std::string UserGroup = "User defined";

// The other fields keep the defaults of TProfileFields, so two profiles made here differ in title
// and image index alone. The image is text, which lets a test pass one that is not a number.
TProfileFields Profile(const std::string& title, const std::string& image) {
  TProfileFields fields;
  fields.Title = title;
  fields.Image = image;
  return fields;
}

// One line of the file as the store expects it: the title in the clear as the key, the whole
// profile string scrambled with the default key as the value.
std::string Line(const TProfileFields& fields) {
  return fields.Title + "=" + EncodeProfileValue(ProfileStringOf(fields)) + "\n";
}

std::vector<std::string> Titles(const TProfileLists& lists) {
  std::vector<std::string> titles;
  for (const auto& item : lists.Profiles()) titles.push_back(item.Title);
  return titles;
}

// The order of the members matters: Path is built from Dir, and Lists is attached to the tree of
// Store, so Store has to be constructed before Lists and destroyed after it.
class ProfileStore : public ::testing::Test {
 protected:
  void WriteFile(const std::string& text) { WriteTextFile(Path, text); }

  TTempDir Dir;
  std::string Path = Dir.File("VXMRA.qzt");
  TProfileStore Store;
  TProfileLists Lists{Store.Tree()};
};

TEST_F(ProfileStore, SectionsWithoutProfilesMakeNoGroupAndColumnsStayContiguous) {
  // The first key of a section is taken as its icon slot, whatever its name: in "Odd" the profile
  // "Slot" is used up that way and only "O1" is listed. An icon value that is not a number gives
  // image 0.
  WriteFile("[Video]\nii=3\n" + Line(Profile("V1", "5")) + Line(Profile("V2", "6")) +
            "[Only icon]\nii=4\n[No keys]\n[Audio]\nii=abc\n" + Line(Profile("A1", "7")) +
            "[Odd]\n" + Line(Profile("Slot", "1")) + Line(Profile("O1", "8")));
  GetProfileItems(Store, Lists, Path, -1, 0);

  // The last number counts keys, icon slot included: "Video" has ii, V1 and V2, so 3. The two
  // sections without profiles leave no gap, which puts "Audio" in column 1 and "Odd" in column 2.
  ASSERT_EQ(Lists.Groups(),
            (std::vector<TProfileGroupItem>{{"Video", 3, 3}, {"Audio", 0, 2}, {"Odd", 0, 2}}));
  // Nothing selected: the profile list holds every group's profiles.
  EXPECT_EQ(Lists.GroupIndex(), -1);
  EXPECT_EQ(Lists.ProfileIndex(), -1);
  EXPECT_EQ(Lists.Profiles(),
            (std::vector<TProfileItem>{{"V1", 5}, {"V2", 6}, {"A1", 7}, {"O1", 8}}));
  EXPECT_EQ(SplitProfileCell(Store.Table().Cell(1, 0)).Key, "A1");
  EXPECT_EQ(Store.Table().Cell(2, 0),
            MakeProfileCell("Odd", "O1", ProfileStringOf(Profile("O1", "8"))));
  EXPECT_EQ(Store.Table().ColumnCount(), 3);
}

TEST_F(ProfileStore, SavedIndicesSelectGroupAndProfileOnlyWhenValid) {
  WriteFile("[G0]\nii=1\n" + Line(Profile("a", "1")) + "[G1]\nii=2\n" + Line(Profile("b", "2")) +
            Line(Profile("c", "3")));
  struct TCase {
    int32_t Profile1, Profile2;
    int32_t Group, Selected;
    std::size_t Shown;
  };
  // Each row holds the saved group and profile, then the expected group, profile and number of
  // profiles shown. 1/5 keeps the group and falls back to its first profile, but 1/-1 drops the
  // group as well. With no group selected all three profiles are shown.
  const TCase cases[] = {{1, 1, 1, 1, 2},   {1, 5, 1, 0, 2},    {0, 0, 0, 0, 1},
                         {2, 0, -1, -1, 3}, {1, -1, -1, -1, 3}, {-1, 0, -1, -1, 3}};
  for (const TCase& c : cases) {
    // Fresh lists for each case, so that a selection left by the case before cannot pass for the
    // result of this one.
    TProfileLists lists(Store.Tree());
    GetProfileItems(Store, lists, Path, c.Profile1, c.Profile2);
    EXPECT_EQ(lists.GroupIndex(), c.Group) << c.Profile1 << "/" << c.Profile2;
    EXPECT_EQ(lists.ProfileIndex(), c.Selected) << c.Profile1 << "/" << c.Profile2;
    EXPECT_EQ(lists.Profiles().size(), c.Shown) << c.Profile1 << "/" << c.Profile2;
  }
}

TEST_F(ProfileStore, MissingFileGivesEmptyListsAndMalformedValuesThrow) {
  GetProfileItems(Store, Lists, Dir.File("absent.qzt"), 0, 0);
  EXPECT_TRUE(Lists.Groups().empty());
  EXPECT_TRUE(Lists.Profiles().empty());
  EXPECT_EQ(Lists.GroupIndex(), -1);

  // "XYZ1" has the right length but is not hex. The second file decodes well and fails later, on
  // an image index that is not a number. Neither is in the user group, where the store would leave
  // the profile out and go on.
  WriteFile("[G]\nii=1\nbad=XYZ1\n");
  EXPECT_THROW(Store.Load(Path), ProfileFormatError);
  WriteFile("[G]\nii=1\n" + Line(Profile("p", "seven")));
  EXPECT_THROW(Store.Load(Path), ProfileFormatError);
}

TEST_F(ProfileStore, GroupChangeRebuildsItsProfilesAndRaisesChangeEvents) {
  WriteFile("[G0]\nii=1\n" + Line(Profile("a", "1")) + "[G1]\nii=2\n" + Line(Profile("b", "2")) +
            Line(Profile("c", "3")));
  GetProfileItems(Store, Lists, Path, 0, 0);
  int groupChanges = 0;
  int profileChanges = 0;
  // Set only after loading, so the counters see the group switch alone.
  Lists.OnGroupChange = [&] { ++groupChanges; };
  Lists.OnProfileChange = [&] { ++profileChanges; };

  ASSERT_TRUE(Lists.SelectGroup(1));
  EXPECT_EQ(Titles(Lists), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(Lists.Profiles()[1].ImageIndex, 3);
  // A new group starts on its first profile, which is why one call raises the profile event as
  // well as the group event.
  EXPECT_EQ(Lists.ProfileIndex(), 0);
  EXPECT_EQ(groupChanges, 1);
  EXPECT_EQ(profileChanges, 1);
  EXPECT_EQ(SplitProfileCell(Lists.CurrentCell()).Key, "b");
  // Both indices are one past the end: there are two groups, and the selected one has two
  // profiles. The call answers false.
  EXPECT_FALSE(Lists.SelectGroup(2));
  EXPECT_FALSE(Lists.SelectProfile(2));

  TProfileLists copy(Store.Tree());
  copy.CopyFrom(Lists);
  EXPECT_EQ(copy.GroupIndex(), 1);
  EXPECT_EQ(Titles(copy), Titles(Lists));
}

// Starts with a user section that holds only its icon key, so the tree has no user group until the
// first save creates one. Main and Editor both begin on V2, the second profile of "Video".
class UserProfiles : public ProfileStore {
 protected:
  void SetUp() override {
    WriteFile("[Video]\nii=3\n" + Line(Profile("V1", "5")) + Line(Profile("V2", "6")) + "[" +
              UserGroup + "]\nii=21\n");
    GetProfileItems(Store, Main, Path, 0, 1);
    Editor.CopyFrom(Main);
  }

  // Goes through a whole save as the editor does: build the profile from the editor's current
  // cell, write it to the file, then enter it in the table and lists. The entering step needs the
  // mode returned by the writing step, so the two cannot change places.
  TUserProfile SaveAs(const std::string& title, bool overwrite = true) {
    TUserProfile profile = MakeUserProfile(Editor.CurrentCell(), title, "mp4", UserGroup);
    const TSaveMode mode = SaveUserProfileAs(Store, UserGroup, profile,
                                             [overwrite](const std::string&) { return overwrite; });
    LastMode = mode;
    EnterSavedUserProfile(Store.Table(), Editor, UserGroup, mode, profile);
    return profile;
  }

  // Two windows over the one tree: the main window's lists follow what
  // the editor changes.
  TProfileLists Main{Store.Tree()};
  TProfileLists Editor{Store.Tree()};
  TSaveMode LastMode = smNothingSaved;
};

TEST_F(UserProfiles, SaveAsCreatesTheGroupThenAppendsToIt) {
  const TUserProfile first = SaveAs("Mine");
  EXPECT_EQ(LastMode, smSavedNew);
  EXPECT_EQ(first.ProfileString.substr(0, 11), "Mine||mp4||");
  for (TProfileLists* lists : {&Main, &Editor}) {
    ASSERT_EQ(lists->Groups().size(), 2u);
    // The group made by the first save has image 0, although the file says ii=21; the icon key is
    // read when the file is loaded. Two keys: the icon and "Mine".
    EXPECT_EQ(lists->Groups()[1], (TProfileGroupItem{UserGroup, 0, 2}));
    EXPECT_EQ(lists->GroupIndex(), 1);
    EXPECT_EQ(Titles(*lists), (std::vector<std::string>{"Mine"}));
  }

  // Leaves the user group, so the save has to bring the editor back to it and select the new
  // profile in row 1.
  Editor.SelectGroup(0);
  SaveAs("Second");
  for (TProfileLists* lists : {&Main, &Editor}) {
    EXPECT_EQ(lists->Groups()[1].KeyCount, 3);
    EXPECT_EQ(Titles(*lists), (std::vector<std::string>{"Mine", "Second"}));
    EXPECT_EQ(lists->ProfileIndex(), 1);
  }

  // The file holds them after the icon key, and a restart shows them.
  EXPECT_EQ(TIniFile(Path).ReadSection(UserGroup),
            (std::vector<std::string>{"ii", "Mine", "Second"}));
  TProfileStore again;
  again.Load(Path);
  ASSERT_EQ(again.LoadedGroups().size(), 2u);
  // The cell entered by the save must equal the one built from the file, or a profile would change
  // at the next start.
  EXPECT_EQ(again.Table().Cell(1, 1), Store.Table().Cell(1, 1));
}

// Every open window is told once per change, so it redraws; a window that
// closed is not followed any more.
TEST_F(UserProfiles, EveryOpenWindowRedrawsAfterAChange) {
  int mainRedraws = 0;
  Main.OnTreeChange = [&] { ++mainRedraws; };
  {
    TProfileLists options(Store.Tree());
    options.CopyFrom(Main);
    int optionRedraws = 0;
    options.OnTreeChange = [&] { ++optionRedraws; };
    SaveAs("Mine");
    EXPECT_EQ(optionRedraws, 1);
    EXPECT_EQ(Titles(options), (std::vector<std::string>{"Mine"}));
  }
  SaveAs("Second");
  Editor.SelectProfile(0);
  ASSERT_EQ(DeleteUserProfile(Store, Store.Table(), Editor, UserGroup), 0);
  // One redraw for each save and one for the delete; selecting a profile does not count as a
  // change of the tree. The two later changes come after the options lists are gone, so they also
  // show that destroyed lists are no longer called.
  EXPECT_EQ(mainRedraws, 3);
  EXPECT_EQ(Titles(Main), (std::vector<std::string>{"Second"}));
}

TEST_F(UserProfiles, SavingUnderAnExistingTitleAsksBeforeOverwriting) {
  SaveAs("Mine");
  const std::string before = TIniFile(Path).ReadString(UserGroup, "Mine", "");

  // V1 and V2 differ only in title and image index, and the title is replaced on saving. The new
  // value can therefore differ from the old one only by image 5 in place of 6.
  Editor.SelectGroup(0);  // V1, a different profile string
  SaveAs("Mine", /*overwrite=*/false);
  EXPECT_EQ(LastMode, smNothingSaved);
  EXPECT_EQ(TIniFile(Path).ReadString(UserGroup, "Mine", ""), before);

  const TUserProfile replaced = SaveAs("Mine", /*overwrite=*/true);
  EXPECT_EQ(LastMode, smOverwritten);
  EXPECT_NE(TIniFile(Path).ReadString(UserGroup, "Mine", ""), before);
  EXPECT_EQ(Store.Table().Cell(1, 0), replaced.Cell);
  // Overwriting reuses the row and the key, so the count stays at the icon plus one profile.
  EXPECT_EQ(Main.Groups()[1].KeyCount, 2);
}

TEST_F(UserProfiles, RenameMovesTheKeyToTheEndAndUpdatesTheLists) {
  SaveAs("One");
  SaveAs("Two");
  // The save of "Two" left row 1 selected; both windows go back to "One", the profile to be
  // renamed.
  Editor.SelectProfile(0);
  Main.SelectProfile(0);
  const TUserProfile renamed = MakeUserProfile(Editor.CurrentCell(), "Uno", "avi", UserGroup);
  RenameUserProfile(Store, Store.Table(), Editor, UserGroup, "One", renamed);

  EXPECT_EQ(TIniFile(Path).ReadSection(UserGroup), (std::vector<std::string>{"ii", "Two", "Uno"}));
  // The lists keep the renamed profile in its row while the file has it last, so the order shown
  // changes to "Two", "Uno" once the file is loaded again.
  EXPECT_EQ(Titles(Editor), (std::vector<std::string>{"Uno", "Two"}));
  EXPECT_EQ(Titles(Main), (std::vector<std::string>{"Uno", "Two"}));
  EXPECT_EQ(ProfileCaption(SplitProfileCell(Store.Table().Cell(1, 0)).ProfileString), "avi");
}

TEST_F(UserProfiles, DeletingTheLastUserProfileRemovesTheGroupButKeepsTheSection) {
  SaveAs("One");
  SaveAs("Two");
  Editor.SelectProfile(1);
  int32_t index = DeleteUserProfile(Store, Store.Table(), Editor, UserGroup);
  // The result is the row that was deleted. As that was the last row, the selection moves up to
  // row 0.
  ASSERT_EQ(index, 1);
  for (TProfileLists* lists : {&Main, &Editor}) {
    EXPECT_EQ(Titles(*lists), (std::vector<std::string>{"One"}));
    EXPECT_EQ(lists->ProfileIndex(), 0);
    EXPECT_EQ(lists->Groups()[1].KeyCount, 2);
  }

  index = DeleteUserProfile(Store, Store.Table(), Editor, UserGroup);
  for (TProfileLists* lists : {&Main, &Editor}) {
    // With its last profile gone the group leaves the tree, and both windows fall back to the
    // first group. The section stays in the file with its icon key, the same state the fixture
    // starts from.
    EXPECT_EQ(lists->Groups().size(), 1u);
    EXPECT_EQ(lists->GroupIndex(), 0);
    EXPECT_EQ(Titles(*lists), (std::vector<std::string>{"V1", "V2"}));
  }
  EXPECT_EQ(TIniFile(Path).ReadSection(UserGroup), (std::vector<std::string>{"ii"}));
  Editor.SelectGroup(0);
  // -1 means that nothing was deleted: the editor is on "Video", not on the user group.
  EXPECT_EQ(DeleteUserProfile(Store, Store.Table(), Editor, UserGroup), -1);
}

TEST_F(UserProfiles, AWindowShowingAnotherGroupKeepsItsProfiles) {
  SaveAs("One");
  SaveAs("Two");
  Main.SelectGroup(0);
  Editor.SelectProfile(0);
  ASSERT_EQ(DeleteUserProfile(Store, Store.Table(), Editor, UserGroup), 0);
  const TUserProfile renamed = MakeUserProfile(Editor.CurrentCell(), "Renamed", "avi", UserGroup);
  ASSERT_TRUE(RenameUserProfile(Store, Store.Table(), Editor, UserGroup, "Two", renamed));
  // Main is on "Video", so its profile list must not be touched, yet its group entry still follows
  // the key count: three after the saves, two after the delete. The new title shows up when the
  // group is selected and its profiles are rebuilt.
  EXPECT_EQ(Titles(Main), (std::vector<std::string>{"V1", "V2"}));
  EXPECT_EQ(Main.GroupIndex(), 0);
  EXPECT_EQ(Main.Groups()[1].KeyCount, 2);
  Main.SelectGroup(1);
  EXPECT_EQ(Titles(Main), (std::vector<std::string>{"Renamed"}));
}

TEST_F(UserProfiles, TitlesTheFileCannotKeepAreReportedNamingTheCharacter) {
  SaveAs("Taken");
  // The title is the key of an INI line and also the first field of the profile string, so both
  // formats limit it. With two forbidden characters the first one is named: "=" for "a=b+c", "+"
  // for "a+b=c". The last title shows that brackets, ";" and "#" are fine after the first
  // character.
  const struct {
    const char* Title;
    TTitleProblem Problem;
    const char* Text;
  } cases[] = {
      {"", TTitleProblem::Empty, ""},
      {" padded", TTitleProblem::OuterBlanks, "The title may not start or end with a blank."},
      // Every separator of the profile text, wherever it stands.
      {"C++", TTitleProblem::ForbiddenCharacter, "The title may not hold \"+\"."},
      {"Tom & Jerry", TTitleProblem::ForbiddenCharacter, "The title may not hold \"&\"."},
      {"me@home", TTitleProblem::ForbiddenCharacter, "The title may not hold \"@\"."},
      {"a||b", TTitleProblem::ForbiddenCharacter, "The title may not hold \"|\"."},
      {"a|b", TTitleProblem::ForbiddenCharacter, "The title may not hold \"|\"."},
      {"a=b+c", TTitleProblem::ForbiddenCharacter, "The title may not hold \"=\"."},
      {"a+b=c", TTitleProblem::ForbiddenCharacter, "The title may not hold \"+\"."},
      {"[x", TTitleProblem::ForbiddenStart, "The title may not start with \"[\"."},
      {";x", TTitleProblem::ForbiddenStart, "The title may not start with \";\"."},
      {"#x", TTitleProblem::ForbiddenStart, "The title may not start with \"#\"."},
      {"a\nb", TTitleProblem::ControlCharacter, "The title may not hold control characters."},
      {"Ta\tb", TTitleProblem::ControlCharacter, "The title may not hold control characters."},
      {"My 720p (16:9) #2 [HQ]; 50%", TTitleProblem::None, ""},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(CheckUserProfileTitle(Store, UserGroup, test.Title, ""), test.Problem) << test.Title;
    EXPECT_EQ(TitleProblemText(test.Problem, test.Title), test.Text) << test.Title;
  }
  // The last argument is the title the profile has now. Titles are compared without regard to
  // case, so "taken" collides with "Taken".
  EXPECT_EQ(CheckUserProfileTitle(Store, UserGroup, "taken", "Other"), TTitleProblem::InUse);
  // A profile may keep its own title.
  EXPECT_EQ(CheckUserProfileTitle(Store, UserGroup, "Taken", "Taken"), TTitleProblem::None);
  // Without a present title the profile is a new one, and a title in use is no problem here: the
  // save itself asks before overwriting.
  EXPECT_EQ(CheckUserProfileTitle(Store, UserGroup, "Taken", ""), TTitleProblem::None);
}

// Whatever the naming dialog lets through, the store refuses a title that
// would not read back: the file keeps only profiles that load as written.
TEST_F(UserProfiles, AProfileWithASeparatorInItsTitleIsNeverWritten) {
  for (const char* title : {"C++", "Tom & Jerry", "me@home"}) {
    const TUserProfile bad = MakeUserProfile(Editor.CurrentCell(), title, "avi", UserGroup);
    EXPECT_NE(ProfileStringProblem(bad.ProfileString), "") << title;
    EXPECT_EQ(SaveUserProfileAs(Store, UserGroup, bad, nullptr), smNothingSaved) << title;
    EXPECT_FALSE(Store.ProfileExists(UserGroup, title)) << title;
  }
  TProfileStore again;
  again.Load(Path);
  EXPECT_TRUE(again.Warnings().empty());
}

TEST(ProfileStrings, OnlyStringsThatReadBackAsWrittenAreSound) {
  // Each case changes one field of a sound default profile. Even a single "|" at the end of the
  // caption is refused: "mp4|" followed by the separator reads "mp4|||", and a split at the first
  // "||" would give back "mp4" and push the stray bar into the next field.
  struct TCase {
    const char* Name;
    void (*Change)(TProfileFields&);
    bool Sound;
  } cases[] = {
      {"as delivered", [](TProfileFields&) {}, true},
      {"title with & and +", [](TProfileFields& f) { f.Title = "C++ & more"; }, false},
      {"title with @", [](TProfileFields& f) { f.Title = "me@home"; }, false},
      {"caption with +", [](TProfileFields& f) { f.Caption = "mp4+"; }, false},
      {"title with other punctuation", [](TProfileFields& f) { f.Title = "HQ (16:9) #2; 50%"; }, true},
      {"caption with ||", [](TProfileFields& f) { f.Caption = "mp4||x"; }, false},
      {"caption with |", [](TProfileFields& f) { f.Caption = "mp4|"; }, false},
      {"caption with a line break", [](TProfileFields& f) { f.Caption = "mp4\nx"; }, false},
      {"empty caption", [](TProfileFields& f) { f.Caption = ""; }, true},
      {"image index not a number", [](TProfileFields& f) { f.Image = "x"; }, false},
      {"output type with @", [](TProfileFields& f) { f.Type = "M@P4"; }, false},
      {"encoder with &", [](TProfileFields& f) { f.VideoEncoder = "h&264"; }, false},
      {"bit rate with +", [](TProfileFields& f) { f.AudioBitRate = "1+2"; }, false},
      {"empty title", [](TProfileFields& f) { f.Title = ""; }, false},
  };
  for (const TCase& test : cases) {
    TProfileFields fields;
    test.Change(fields);
    EXPECT_EQ(ProfileStringProblem(ProfileStringOf(fields)).empty(), test.Sound) << test.Name;
  }
  EXPECT_NE(ProfileStringProblem("Title||mp4||1&MP4@320*240&h264"), "");  // fields missing
}

TEST_F(UserProfiles, ACaptionThatWouldNotReadBackIsNeverWritten) {
  EXPECT_FALSE(IsValidProfileCaption("mp4||x"));
  EXPECT_TRUE(IsValidProfileCaption("mp4"));
  const TUserProfile bad = MakeUserProfile(Editor.CurrentCell(), "Bad", "mp4||x", UserGroup);
  EXPECT_EQ(SaveUserProfileAs(Store, UserGroup, bad, nullptr), smNothingSaved);
  EXPECT_FALSE(Store.ProfileExists(UserGroup, "Bad"));

  SaveAs("Good");
  Editor.SelectProfile(0);
  const TUserProfile renamed = MakeUserProfile(Editor.CurrentCell(), "Renamed", "a|b", UserGroup);
  // A refused rename has to fail before the old key is removed; otherwise the profile would be
  // lost under both titles.
  EXPECT_FALSE(RenameUserProfile(Store, Store.Table(), Editor, UserGroup, "Good", renamed));
  EXPECT_TRUE(Store.ProfileExists(UserGroup, "Good"));
  EXPECT_FALSE(Store.ProfileExists(UserGroup, "Renamed"));

  TProfileStore again;
  again.Load(Path);  // the next start reads the file
  EXPECT_TRUE(again.Warnings().empty());
  EXPECT_EQ(again.LoadedGroups().size(), 2u);
}

TEST_F(UserProfiles, ADamagedUserProfileIsLeftOutWithAMessage) {
  TProfileFields damaged = Profile("Damaged", "1");
  damaged.Caption = "mp4||x";  // written by an older build that did not check it
  // The two bad entries fail at different stages: the value of "Damaged" is proper hex and breaks
  // only when its fields are split, while "NotHex" cannot even be decoded.
  WriteFile("[Video]\nii=3\n" + Line(Profile("V1", "5")) + "[" + UserGroup + "]\nii=21\n" +
            Line(Profile("First", "2")) + Line(damaged) + "NotHex=XYZ!\n" + Line(Profile("Last", "4")));
  ASSERT_NO_THROW(Store.Load(Path));
  ASSERT_EQ(Store.Warnings().size(), 2u);
  EXPECT_NE(Store.Warnings()[0].find("\"Damaged\""), std::string::npos) << Store.Warnings()[0];
  EXPECT_NE(Store.Warnings()[1].find("\"NotHex\""), std::string::npos) << Store.Warnings()[1];
  ASSERT_EQ(Store.LoadedGroups().size(), 2u);
  // Only the profiles that were kept are counted, with the icon key: 1 + 2 = 3. They also close up
  // in the table, so "Last" stands in row 1, not row 3.
  EXPECT_EQ(Store.LoadedGroups()[1], (TProfileGroupItem{UserGroup, 21, 3}));
  EXPECT_EQ(SplitProfileCell(Store.Table().Cell(1, 0)).Key, "First");
  EXPECT_EQ(SplitProfileCell(Store.Table().Cell(1, 1)).Key, "Last");

  // Only user-defined profiles are left out; a damaged delivered one still stops the load.
  WriteFile("[Video]\nii=3\n" + Line(damaged));
  EXPECT_THROW(Store.Load(Path), ProfileFormatError);
}

// A zero byte left by a crash once hid every profile after it, and the
// next save then wrote the file without them.
TEST_F(UserProfiles, AProfileFileDamagedByZeroBytesKeepsTheProfilesAfterTheDamage) {
  std::string damagedLine = Line(Profile("V1", "5"));
  damagedLine.insert(damagedLine.size() - 1, std::string(8, '\0'));
  const std::string content = "[Video]\nii=3\n" + damagedLine + Line(Profile("V2", "6")) + "[" + UserGroup +
                              "]\nii=21\n" + Line(Profile("First", "2")) + Line(Profile("Last", "4"));
  WriteFile(content);
  GetProfileItems(Store, Main, Path, 0, 0);
  ASSERT_EQ(Store.Warnings().size(), 1u);
  const std::string damage = " is damaged: 1 line could not be read (the first is line 3, zero bytes)";
  // rfind with position 0 tests for a prefix, so the message may go on after this text.
  EXPECT_EQ(Store.Warnings()[0].rfind(Path + damage, 0), 0u) << Store.Warnings()[0];
  ASSERT_EQ(Store.LoadedGroups().size(), 2u);
  EXPECT_EQ(Store.LoadedGroups()[1], (TProfileGroupItem{UserGroup, 21, 3}));
  Editor.CopyFrom(Main);
  SaveAs("Mine");
  // The save rewrites the file without the unreadable line, so V1 is gone from it; the copy beside
  // it must hold the damaged content byte for byte, zero bytes included.
  EXPECT_EQ(ReadTextFile(Path + ".damaged"), content);
  EXPECT_EQ(TIniFile(Path).ReadSection(UserGroup), (std::vector<std::string>{"ii", "First", "Last", "Mine"}));
  EXPECT_EQ(TIniFile(Path).ReadSection("Video"), (std::vector<std::string>{"ii", "V2"}));
}

TEST_F(UserProfiles, MissingUserSectionIsStartedWithItsIconKey) {
  WriteFile("[Video]\nii=3\n" + Line(Profile("V1", "5")));
  GetProfileItems(Store, Main, Path, 0, 0);
  Editor.CopyFrom(Main);
  SaveAs("Mine");
  // The icon key has to be written before the profile: loading takes the first key of a section as
  // the icon slot, so a lone "Mine" would not be listed after a restart.
  EXPECT_EQ(TIniFile(Path).ReadSection(UserGroup), (std::vector<std::string>{"ii", "Mine"}));
}

}  // namespace
}  // namespace vexmora::test
