#include "profiles/output_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "profiles/output_composition.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/profiles/profile_test_support.h"

namespace vexmora::test {
namespace {

class OutputNames : public ::testing::Test {
 protected:
  // Composes `entry` as the list model does and records the row's name.
  TComposedOutput AddRow(TOutFileSet& entry, const TProfileFields& fields = {}) {
    TOutputNaming naming{Dir.Path(),
                         [this](const std::string& name) { return Rows.count(name) > 0; }};
    TComposedOutput composed =
        ComposeOutputOptions(entry, CellOf(fields), ClipStateOf(entry), naming);
    Rows.insert(entry.OutputFileName);
    // The component creates the temporary output as soon as the task is set up.
    WriteTextFile(composed.Options.FileName, "");
    return composed;
  }

  TTempDir Dir;
  std::set<std::string> Rows;
};

TEST_F(OutputNames, SameInputTwiceGetsTheNextSuffix) {
  TOutFileSet first = NewOutFileSet("/in/name.flv", 0, 0);
  TOutFileSet second = NewOutFileSet("/in/name.flv", 0, 0);
  AddRow(first);
  AddRow(second);
  EXPECT_EQ(first.OutputFileName, "name.mp4");
  EXPECT_EQ(second.OutputFileName, "name_1.mp4");
}

TEST_F(OutputNames, ExistingFilesAndRowsPushToTheSmallestFreeSuffix) {
  WriteTextFile(Dir.File("name.mp4"), "");
  WriteTextFile(Dir.File("name_2.mp4"), "");
  Rows.insert("name_1.mp4");
  EXPECT_EQ(FinalOutputName(Dir.Path(), ".mp4", "/in/name.flv", "",
                            [this](const std::string& n) { return Rows.count(n) > 0; }),
            "name_3.mp4");
  EXPECT_EQ(FinalOutputName(Dir.Path(), ".avi", "/in/name.flv", "", nullptr), "name.avi");
}

TEST_F(OutputNames, TemporaryOutputsAreHiddenAndNumbered) {
  TOutFileSet first = NewOutFileSet("/in/a.flv", 0, 0);
  TOutFileSet second = NewOutFileSet("/in/b.flv", 0, 0);
  TOutFileSet third = NewOutFileSet("/in/c.flv", 0, 0);
  EXPECT_EQ(AddRow(first).Options.FileName, Dir.File(".~temp.mp4"));
  EXPECT_EQ(AddRow(second).Options.FileName, Dir.File(".~temp1.mp4"));
  TProfileFields audio = AudioOnlyFields("MP3", "mp3");
  EXPECT_EQ(AddRow(third, audio).Options.FileName, Dir.File(".~temp.mp3"));
}

// The clean-up deletes what is named exactly like a temporary, and nothing
// else; a final output is never named like one.
TEST_F(OutputNames, OnlyTheTemporaryNamePatternIsATemporaryAndNoFinalNameTakesIt) {
  for (const char* name : {".~temp.mp4", ".~temp1.avi", ".~temp12.mp3", ".~temp_psp.mp4", ".~temp3_vcd_pal.mpg"})
    EXPECT_TRUE(IsTemporaryOutputName(name)) << name;
  for (const char* name : {".~tempest.doc", ".~temp-notes.txt", ".~temporary holiday.avi", ".~temp01.avi",
                           ".~temp.AVI", ".~temp_x.mp4", ".~temp.", ".~temp", "~temp.avi", "clip.avi",
                           ".~temp.verylongextension"})
    EXPECT_FALSE(IsTemporaryOutputName(name)) << name;
  EXPECT_EQ(FinalOutputName(Dir.Path(), ".avi", "/in/.~temp.flv", "", nullptr), ".~temp_1.avi");
  EXPECT_EQ(FinalOutputName(Dir.Path(), ".avi", "/in/.~temp3.flv", "", nullptr), ".~temp3_1.avi");
  EXPECT_EQ(FinalOutputName(Dir.Path(), ".avi", "/in/.~tempest.flv", "", nullptr), ".~tempest.avi");
}

TEST_F(OutputNames, RenamedOutputKeepsItsNameAndTakesTheNewExtension) {
  WriteTextFile(Dir.File("holiday.avi"), "");  // a kept name is not checked again
  TOutFileSet entry = NewOutFileSet("/in/clip.flv", 0, 0);
  entry.OutputFileName = "holiday.mp4";
  TProfileFields avi;
  avi.Type = "AVI";
  EXPECT_EQ(AddRow(entry, avi).Options.FinalFileName, Dir.File("holiday.avi"));
  EXPECT_EQ(entry.OutputFileName, "holiday.avi");
}

TEST_F(OutputNames, ComposedEndingsStayStableWhenComposedAgain) {
  struct TCase {
    const char* Type;
    int32_t Norm;
    const char* Name;
  };
  const TCase cases[] = {{"psp", 0, "clip_psp.mp4"},     {"ipod", 0, "clip_ipod.mp4"},
                         {"rm10", 0, "clip_rv10.rm"},    {"vcd", 0, "clip_vcd_auto.mpg"},
                         {"vcd", 1, "clip_vcd_pal.mpg"}, {"dvd", 2, "clip_dvd_ntsc.mpg"}};
  for (const TCase& c : cases) {
    TProfileFields fields;
    fields.Type = c.Type;
    TOutFileSet entry = NewOutFileSet("/in/clip.flv", 0, 0);
    entry.grpNormItemIndex = c.Norm;
    AddRow(entry, fields);
    EXPECT_EQ(entry.OutputFileName, c.Name);
    AddRow(entry, fields);  // as after a run or a profile change
    EXPECT_EQ(entry.OutputFileName, c.Name);
  }
  // Every ending the rules make is one the stem rule knows.
  EXPECT_EQ(OutputNameStem("x_dvd_auto.mpg"), "x");
  EXPECT_EQ(OutputNameStem("x_vcd_ntsc.mpg"), "x");
  EXPECT_EQ(OutputNameStem("my.video.mp4"), "my.video");
}

}  // namespace
}  // namespace vexmora::test
