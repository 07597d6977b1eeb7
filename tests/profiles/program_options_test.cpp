#include "profiles/program_options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/ini_file.h"
#include "tests/fixtures/temp_dir.h"

namespace vexmora::test {
namespace {

namespace fs = std::filesystem;

TEST(ProgramOptions, TheProcessorCountsEntryCarriesTheRecommendation) {
  struct Case {
    int32_t Processors;
    int RecommendedItem;  // -1: none
  };
  for (const Case& c : {Case{1, 0}, Case{6, 5}, Case{20, 19}, Case{24, -1}, Case{0, -1}}) {
    SCOPED_TRACE(c.Processors);
    const std::vector<std::string> items = ProcessesItems(c.Processors, "Empfohlen");
    ASSERT_EQ(items.size(), 20u);
    for (int item = 0; item < 20; ++item) {
      const std::string number = std::to_string(item + 1);
      EXPECT_EQ(items[item], item == c.RecommendedItem ? number + " ( Empfohlen )" : number);
    }
  }
}

TEST(ProgramOptions, OpticalDiscsAreRecognisedByTheirFileSystem) {
  EXPECT_TRUE(IsOpticalFileSystem("iso9660"));
  EXPECT_TRUE(IsOpticalFileSystem("udf"));
  EXPECT_FALSE(IsOpticalFileSystem("ext4"));
  EXPECT_FALSE(IsOpticalFileSystem(""));
}

TEST(ProgramOptions, AChosenFolderMustExistAndLieOnNoOpticalDisc) {
  TTempDir dir;
  const std::string folder = dir.File("chosen");
  fs::create_directories(folder);
  const std::string file = dir.File("file.txt");
  std::ofstream(file) << "not a folder";
  struct Case {
    std::string Folder;
    std::string FileSystem;
    TChosenFolderProblem Expected;
  };
  for (const Case& c : {Case{folder, "ext4", TChosenFolderProblem::None},
                        Case{folder, "", TChosenFolderProblem::None},
                        Case{folder, "iso9660", TChosenFolderProblem::OpticalDisc},
                        Case{folder, "udf", TChosenFolderProblem::OpticalDisc},
                        Case{dir.File("missing"), "ext4", TChosenFolderProblem::Missing},
                        Case{dir.File("missing"), "iso9660", TChosenFolderProblem::Missing},
                        Case{file, "ext4", TChosenFolderProblem::Missing},
                        Case{"", "ext4", TChosenFolderProblem::Missing}}) {
    SCOPED_TRACE(c.Folder + " on " + c.FileSystem);
    std::vector<std::string> asked;
    const auto fileSystemOf = [&](const std::string& path) {
      asked.push_back(path);
      return c.FileSystem;
    };
    EXPECT_EQ(CheckChosenFolder(c.Folder, fileSystemOf), c.Expected);
    // Only an existing folder's disc is looked at.
    EXPECT_EQ(asked, c.Expected == TChosenFolderProblem::Missing ? std::vector<std::string>{}
                                                                 : std::vector<std::string>{c.Folder});
  }
}

TEST(ProgramOptions, OkWritesItsEightKeysInOrderAndTheyReadBack) {
  TTempDir dir;
  const std::string file = dir.File("Options.kjs");
  ASSERT_TRUE(EnsureSettingsFile(file));
  TSettingsEnvironment environment;
  environment.ProcessorCount = 4;
  environment.DocumentsFolder = dir.File("Documents");
  TProgramSettings chosen = DefaultProgramSettings(environment);
  chosen.ThreadCount = 17;
  chosen.ThreadPriority = 0;
  chosen.ShowRunMode = false;
  chosen.AfterDone = 5;
  chosen.ImageFormats = 4;
  chosen.ShowRTPreview = false;
  chosen.AutoCheckNewVer = false;
  chosen.KeepList = true;
  WriteOptionsKeys(file, chosen);
  EXPECT_EQ(TIniFile(file).ReadSection(SettingsSection),
            (std::vector<std::string>{"ThreadCount", "ThreadPriority", "ShowRunMode", "AfterDone", "ImageFormats",
                                      "ShowRTPreview", "AutoCheckNewVer", "KeepList"}));
  EXPECT_EQ(ReadProgramSettings(file, environment), chosen);
}

TEST(ProgramOptions, CloseChecksTakeTheFoldersInOrder) {
  TTempDir dir;
  const std::string file = dir.File("Options.kjs");
  ASSERT_TRUE(EnsureSettingsFile(file));
  fs::create_directories(dir.File("out"));
  fs::create_directories(dir.File("shots"));
  const std::string missing = dir.File("gone");
  struct Case {
    std::string Output;
    std::string Snapshot;
    TOptionsFolderProblem Problem;
    bool OutputTaken;
    bool SnapshotTaken;
  };
  const Case cases[] = {
      {missing, dir.File("shots"), TOptionsFolderProblem::OutputFolder, false, false},
      {"", dir.File("shots"), TOptionsFolderProblem::OutputFolder, false, false},
      {dir.File("out"), missing, TOptionsFolderProblem::SnapshotFolder, true, false},
      {dir.File("out"), dir.File("shots"), TOptionsFolderProblem::None, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Output + " / " + c.Snapshot);
    fs::remove(file);
    ASSERT_TRUE(EnsureSettingsFile(file));
    TProgramSettings settings;
    settings.VideoOPP = "before";
    settings.ImgOPP = "before";
    EXPECT_EQ(ApplyOptionsFolders(file, c.Output, c.Snapshot, settings), c.Problem);
    const TIniFile ini(file);
    EXPECT_EQ(settings.VideoOPP, c.OutputTaken ? c.Output : "before");
    EXPECT_EQ(ini.ReadString(SettingsSection, settings_key::VideoOPP, "none"), c.OutputTaken ? c.Output : "none");
    EXPECT_EQ(settings.ImgOPP, c.SnapshotTaken ? c.Snapshot : "before");
    EXPECT_EQ(ini.ReadString(SettingsSection, settings_key::ImgOPP, "none"), c.SnapshotTaken ? c.Snapshot : "none");
  }
}

}  // namespace
}  // namespace vexmora::test
