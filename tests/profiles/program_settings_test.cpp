#include "profiles/program_settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ini_file.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/profiles/profile_test_support.h"

namespace vexmora::test {
namespace {

class ProgramSettings : public ::testing::Test {
 protected:
  ProgramSettings() {
    Environment.ProcessorCount = 6;
    Environment.DocumentsFolder = Dir.File("Documents");
  }

  TTempDir Dir;
  std::string Path = Dir.File("Options.kjs");
  TSettingsEnvironment Environment;
};

TEST_F(ProgramSettings, MissingFileIsCreatedAndEveryKeyTakesItsDefault) {
  ASSERT_TRUE(EnsureSettingsFile(Path));
  EXPECT_EQ(ReadTextFile(Path), "[Options]\n");

  TProgramSettings expected;
  expected.ThreadCount = 6;
  expected.VideoOPP = Dir.File("Documents/Orlenta Converter/Vexmora/OutPut");
  expected.ImgOPP = Dir.File("Documents/Orlenta Converter/Vexmora/Snapshot");
  EXPECT_EQ(ReadProgramSettings(Path, Environment), expected);

  // An existing file is left alone.
  WriteSettingInteger(Path, settings_key::ThreadCount, 3);
  ASSERT_TRUE(EnsureSettingsFile(Path));
  EXPECT_EQ(ReadProgramSettings(Path, Environment).ThreadCount, 3);
}

TEST_F(ProgramSettings, ValuesAreReadWithTheirRulesAndRanges) {
  WriteTextFile(Path,
                "[Options]\nThreadCount=21\nThreadPriority=0\nShowRTPreview=2\nAfterDone=6\n"
                "ImageFormats=3\nAutoCheckNewVer=yes\nVideoOPP=/out\nImgOPP=\nprofile1=4\n"
                "profile2=-1\nRunMode=2\nShowRunMode=0\nKeepList=-3\n");
  const TProgramSettings settings = ReadProgramSettings(Path, Environment);
  EXPECT_EQ(settings.ThreadCount, 6);  // outside 1-20
  EXPECT_EQ(settings.ThreadPriority, 0);
  EXPECT_TRUE(settings.ShowRTPreview);  // any non-zero integer
  EXPECT_EQ(settings.AfterDone, 1);     // outside 0-5
  EXPECT_EQ(settings.ImageFormats, 3);
  EXPECT_TRUE(settings.AutoCheckNewVer);  // text gives the default
  EXPECT_EQ(settings.VideoOPP, "/out");
  EXPECT_EQ(settings.ImgOPP, "");  // present but empty
  EXPECT_EQ(settings.profile1, 4);
  EXPECT_EQ(settings.profile2, -1);
  EXPECT_EQ(settings.RunMode, 2);
  EXPECT_FALSE(settings.ShowRunMode);
  EXPECT_TRUE(settings.KeepList);  // off unless the file says otherwise
}

TEST_F(ProgramSettings, ThreadCountDefaultStaysWithinTheList) {
  Environment.ProcessorCount = 64;
  EXPECT_EQ(DefaultProgramSettings(Environment).ThreadCount, 20);
  Environment.ProcessorCount = 0;
  EXPECT_EQ(DefaultProgramSettings(Environment).ThreadCount, 1);
}

TEST_F(ProgramSettings, EachWriteChangesOneKeyAndKeepsTheOthers) {
  ASSERT_TRUE(EnsureSettingsFile(Path));
  ASSERT_TRUE(WriteSettingString(Path, settings_key::VideoOPP, "/videos"));
  ASSERT_TRUE(WriteSettingBool(Path, settings_key::ShowRunMode, false));
  ASSERT_TRUE(WriteSettingInteger(Path, settings_key::Profile2, 7));
  ASSERT_TRUE(WriteSettingString(Path, settings_key::VideoOPP, "/other"));
  EXPECT_EQ(TIniFile(Path).ReadSection(SettingsSection),
            (std::vector<std::string>{"VideoOPP", "ShowRunMode", "profile2"}));
  const TProgramSettings settings = ReadProgramSettings(Path, Environment);
  EXPECT_EQ(settings.VideoOPP, "/other");
  EXPECT_FALSE(settings.ShowRunMode);
  EXPECT_EQ(settings.profile2, 7);
}

TEST_F(ProgramSettings, DefaultFoldersAreCreatedWithTheirParents) {
  ASSERT_TRUE(CreateDefaultFolders(Environment));
  EXPECT_TRUE(std::filesystem::is_directory(DefaultOutputFolder(Environment)));
  EXPECT_TRUE(std::filesystem::is_directory(DefaultSnapshotFolder(Environment)));
  EXPECT_TRUE(CreateDefaultFolders(Environment));  // again: nothing to do

  Environment.DocumentsFolder = "/proc/not-creatable";
  EXPECT_FALSE(CreateDefaultFolders(Environment));
}

}  // namespace
}  // namespace vexmora::test
