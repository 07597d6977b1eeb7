#include "platform/program_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/fixtures/temp_dir.h"
#include "tests/profiles/profile_test_support.h"

namespace vexmora::test {
namespace {

namespace fs = std::filesystem;

TEST(ProgramFolder, OverrideWinsAndIsCreated) {
  TTempDir dir;
  TProgramFolderSources sources;
  sources.Override = dir.File("override/");
  sources.ExecutableFolder = dir.Path();
  EXPECT_EQ(ResolveProgramFolder(sources), dir.File("override"));
  EXPECT_TRUE(fs::is_directory(dir.File("override")));
}

// An override folder is filled like the configuration folder: the delivered
// files it lacks are copied, the ones it holds are kept.
TEST(ProgramFolder, OverrideReceivesTheDeliveredFilesItLacks) {
  TTempDir dir;
  fs::create_directories(dir.File("bin/Languages"));
  WriteTextFile(dir.File("bin/VXMRA.qzt"), "delivered profiles");
  WriteTextFile(dir.File("bin/Languages/En.lang"), "delivered texts");
  fs::create_directories(dir.File("override"));
  WriteTextFile(dir.File("override/VXMRA.qzt"), "the test's profiles");

  TProgramFolderSources sources;
  sources.Override = dir.File("override");
  sources.ExecutableFolder = dir.File("bin");
  sources.DeliveredFolders = {dir.File("bin")};
  EXPECT_EQ(ResolveProgramFolder(sources), dir.File("override"));
  EXPECT_EQ(ReadTextFile(dir.File("override/VXMRA.qzt")), "the test's profiles");
  EXPECT_EQ(ReadTextFile(dir.File("override/Languages/En.lang")), "delivered texts");
}

TEST(ProgramFolder, WritableExecutableFolderIsUsedAsItIs) {
  TTempDir dir;
  WriteTextFile(dir.File("VXMRA.qzt"), "delivered profiles");
  TProgramFolderSources sources;
  sources.ExecutableFolder = dir.Path();
  sources.ConfigHome = dir.File("config");
  EXPECT_EQ(ResolveProgramFolder(sources), dir.Path());
  EXPECT_FALSE(fs::exists(dir.File("config")));
}

TEST(ProgramFolder, OtherwiseConfigFolderReceivesMissingDeliveredFiles) {
  TTempDir dir;
  fs::create_directories(dir.File("share/Languages"));
  WriteTextFile(dir.File("share/VXMRA.qzt"), "delivered profiles");
  WriteTextFile(dir.File("share/Languages/En.lang"), "delivered texts");
  // A user's changed profile file is not replaced by the delivered one.
  fs::create_directories(dir.File("config/vexmora"));
  WriteTextFile(dir.File("config/vexmora/VXMRA.qzt"), "user profiles");

  TProgramFolderSources sources;
  sources.ExecutableFolder = dir.File("not/a/folder");
  sources.ConfigHome = dir.File("config");
  sources.DeliveredFolders = {dir.File("empty"), dir.File("share")};
  const std::string folder = ResolveProgramFolder(sources);

  EXPECT_EQ(folder, dir.File("config/vexmora"));
  EXPECT_EQ(ReadTextFile(folder + "/VXMRA.qzt"), "user profiles");
  EXPECT_EQ(ReadTextFile(folder + "/Languages/En.lang"), "delivered texts");
}

// An installed bin/ holds the programs only; even when the account may write
// there, the settings go to the configuration folder.
TEST(ProgramFolder, InstalledBinFolderIsNotUsedEvenWhenWritable) {
  TTempDir dir;
  fs::create_directories(dir.File("prefix/bin"));
  fs::create_directories(dir.File("prefix/share/vexmora"));
  WriteTextFile(dir.File("prefix/share/vexmora/VXMRA.qzt"), "delivered profiles");

  TProgramFolderSources sources;
  sources.ExecutableFolder = dir.File("prefix/bin");
  sources.ConfigHome = dir.File("config");
  sources.DeliveredFolders = {dir.File("prefix/bin"), dir.File("prefix/share/vexmora")};
  const std::string folder = ResolveProgramFolder(sources);

  EXPECT_EQ(folder, dir.File("config/vexmora"));
  EXPECT_EQ(ReadTextFile(folder + "/VXMRA.qzt"), "delivered profiles");
  EXPECT_FALSE(fs::exists(dir.File("prefix/bin/VXMRA.qzt")));
}

TEST(ProgramFolder, DeliveredFileIsTakenFromTheFirstFolderHoldingIt) {
  TTempDir dir;
  fs::create_directories(dir.File("program"));
  fs::create_directories(dir.File("share/Help"));
  WriteTextFile(dir.File("share/Help/index.html"), "guide");
  const std::vector<std::string> delivered{dir.File("bin"), dir.File("share")};

  EXPECT_EQ(FindDeliveredFile("Help/index.html", dir.File("program"), delivered), dir.File("share/Help/index.html"));
  fs::create_directories(dir.File("program/Help"));
  WriteTextFile(dir.File("program/Help/index.html"), "portable guide");
  EXPECT_EQ(FindDeliveredFile("Help/index.html", dir.File("program"), delivered), dir.File("program/Help/index.html"));
  EXPECT_EQ(FindDeliveredFile("Help/missing.html", dir.File("program"), delivered), "");
}

}  // namespace
}  // namespace vexmora::test
