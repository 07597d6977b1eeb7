// The program's start: language, settings, default folders and profiles in
// the program folder, and the settings written back as they change.
#include "app/core/program_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/core/app_core.h"
#include "app/core/plain_event_loop.h"
#include "profiles/language_texts.h"
#include "profiles/profile_scrambler.h"
#include "tests/fixtures/temp_dir.h"

namespace vexmora::test {
namespace {

namespace fs = std::filesystem;

class ProgramFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Folder.File("program/Languages"));
    fs::copy_file(VEXMORA_TEST_PROFILE_FILE, Folder.File("program/VXMRA.qzt"));
    // The documents folder lies in the test's own home.
    SaveVariable("HOME", Folder.File("home"));
    SaveVariable("XDG_CONFIG_HOME", Folder.File("home/.config"));
  }
  void TearDown() override {
    for (const auto& [name, value] : FSaved) {
      if (value.empty()) unsetenv(name.c_str());
      else setenv(name.c_str(), value.c_str(), 1);
    }
    LanguageTexts() = TLanguageTexts{};
  }

  void SaveVariable(const std::string& name, const std::string& value) {
    const char* old = getenv(name.c_str());
    FSaved.emplace_back(name, old ? old : "");
    setenv(name.c_str(), value.c_str(), 1);
  }

  std::string Program() const { return Folder.File("program"); }
  std::string ReadFile(const std::string& path) const {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  TTempDir Folder;
  std::vector<std::pair<std::string, std::string>> FSaved;
};

TEST_F(ProgramFiles, AFirstStartMakesTheSettingsFileAndTheFoldersTheLanguageNames) {
  std::ofstream(Folder.File("program/Languages/En.lang")) << "[Main]\nOutPutDir=Ausgabe\nSnapshotDir=Bilder\n";
  TProgramFiles files(Program());
  const TProgramStart start = files.Start(true);
  ASSERT_TRUE(start.Ok) << start.Error;

  EXPECT_EQ(ReadFile(Folder.File("program/Options.kjs")).rfind("[Options]", 0), 0u);
  const fs::path product = fs::path(Folder.File("home/Documents")) / "Orlenta Converter" / "Vexmora";
  EXPECT_EQ(files.Settings().VideoOPP, (product / "Ausgabe").string());
  EXPECT_EQ(files.Settings().ImgOPP, (product / "Bilder").string());
  EXPECT_TRUE(fs::is_directory(product / "Ausgabe"));
  EXPECT_TRUE(fs::is_directory(product / "Bilder"));
  EXPECT_EQ(LanguageTexts().Main.OutPutDir, "Ausgabe");
  EXPECT_FALSE(files.Profiles().LoadedProfiles().empty());
  EXPECT_EQ(files.Settings().AfterDone, 1);
}

TEST_F(ProgramFiles, WithoutCreatingFoldersNothingAppearsInTheDocuments) {
  TProgramFiles files(Program());
  ASSERT_TRUE(files.Start(false).Ok);
  EXPECT_FALSE(fs::exists(Folder.File("home/Documents")));
}

TEST_F(ProgramFiles, TheSavedFolderAndProfileSelectionComeBackAtTheNextStart) {
  fs::create_directories(Folder.File("elsewhere"));
  {
    TProgramFiles files(Program());
    ASSERT_TRUE(files.Start(false).Ok);
    files.SaveOutputFolder(Folder.File("elsewhere"));
    files.SaveProfileSelection(1, 2);
  }
  std::ofstream(Folder.File("program/Options.kjs"), std::ios::app) << "ThreadCount=3\nAfterDone=0\n";
  TProgramFiles files(Program());
  ASSERT_TRUE(files.Start(false).Ok);
  EXPECT_EQ(files.Settings().VideoOPP, Folder.File("elsewhere"));
  EXPECT_EQ(files.Settings().profile1, 1);
  EXPECT_EQ(files.Settings().profile2, 2);

  TPlainEventLoop loop;
  TAppCore core(files.Profiles().Table(), loop);
  files.Configure(core);
  EXPECT_EQ(core.OutputFolder(), Folder.File("elsewhere"));
  EXPECT_EQ(core.ThreadCount(), 3);
  EXPECT_EQ(core.AfterConversionDoneMode(), acNoAction);
  EXPECT_EQ(core.ProfileGroup(), 1);
  EXPECT_EQ(core.ProfileIndex(), 2);
}

TEST_F(ProgramFiles, ADamagedUserProfileIsLeftOutAndTheProgramStarts) {
  // "Save as" with the caption "mp4||x", as an older build wrote it.
  const std::string damaged = "Mine||mp4||x||1&MP4@320*240&h264&25&800&44100&aac&2&128+";
  // The delivered file ends with the user-defined section.
  std::ofstream(Folder.File("program/VXMRA.qzt"), std::ios::app) << "\nMine=" << EncodeProfileValue(damaged) << "\n";
  TProgramFiles files(Program());
  const TProgramStart start = files.Start(false);
  ASSERT_TRUE(start.Ok) << start.Error;
  ASSERT_EQ(start.Warnings.size(), 1u);
  EXPECT_NE(start.Warnings[0].find("\"Mine\""), std::string::npos) << start.Warnings[0];
  EXPECT_FALSE(files.Profiles().LoadedProfiles().empty());
}

// A missing profile file, or one without a profile, gives empty lists and a
// normal start; the warning says which file and why nothing can convert.
TEST_F(ProgramFiles, WithoutProfilesTheProgramStartsAndSaysTheFileWasNotFound) {
  fs::remove(Folder.File("program/VXMRA.qzt"));
  {
    TProgramFiles files(Program());
    const TProgramStart start = files.Start(false);
    ASSERT_TRUE(start.Ok) << start.Error;
    EXPECT_TRUE(files.Profiles().LoadedGroups().empty());
    EXPECT_EQ(start.Warnings, std::vector<std::string>{"The profile file " + Folder.File("program/VXMRA.qzt") +
                                                       " was not found: there is no profile to convert with."});
  }
  std::ofstream(Folder.File("program/VXMRA.qzt")) << "[Empty group]\nii=3\n";
  TProgramFiles files(Program());
  const TProgramStart start = files.Start(false);
  ASSERT_TRUE(start.Ok) << start.Error;
  EXPECT_EQ(start.Warnings, std::vector<std::string>{"The profile file " + Folder.File("program/VXMRA.qzt") +
                                                     " holds no profile: there is no profile to convert with."});
}

TEST_F(ProgramFiles, AProfileFileThatCannotBeReadStopsTheStartWithTheReason) {
  std::ofstream(Folder.File("program/VXMRA.qzt")) << "[Broken]\nii=0\nProfile=XYZ\n";
  TProgramFiles files(Program());
  const TProgramStart start = files.Start(false);
  EXPECT_FALSE(start.Ok);
  EXPECT_EQ(start.Error.rfind(LanguageTexts().Dialog.OpenDefaultFileErr, 0), 0u) << start.Error;
  EXPECT_NE(start.Error.find("VXMRA.qzt"), std::string::npos) << start.Error;
}

}  // namespace
}  // namespace vexmora::test
