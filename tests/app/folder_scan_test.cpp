#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/core/folder_scan.h"
#include "tests/fixtures/temp_dir.h"

namespace vexmora::test {
namespace {

namespace fs = std::filesystem;

class FolderScan : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* file : {"b.flv", "a.txt", "noext", "sub1/c.flv", "sub1/deeper/d.flv", "sub2/e.flv"}) {
      fs::create_directories(fs::path(Folder.File(file)).parent_path());
      std::ofstream(Folder.File(file)) << "x";
    }
  }
  std::vector<std::string> Relative(const std::vector<std::string>& files) const {
    std::vector<std::string> names;
    for (const auto& file : files) names.push_back(fs::path(file).lexically_relative(Folder.Path()).string());
    return names;
  }
  TTempDir Folder;
};

TEST_F(FolderScan, ListsFilesOfAFolderBeforeItsSubfoldersDepthFirst) {
  EXPECT_EQ(Relative(FindFiles(Folder.Path(), "*.*", true)),
            (std::vector<std::string>{"a.txt", "b.flv", "noext", "sub1/c.flv", "sub1/deeper/d.flv", "sub2/e.flv"}));
  EXPECT_EQ(Relative(FindFiles(Folder.Path(), "*.*", false)), (std::vector<std::string>{"a.txt", "b.flv", "noext"}));
  EXPECT_EQ(Relative(FindFiles(Folder.Path() + "/ ", "*.flv", true)),
            (std::vector<std::string>{"b.flv", "sub1/c.flv", "sub1/deeper/d.flv", "sub2/e.flv"}));
}

TEST_F(FolderScan, MissingFoldersGiveNothingAndLinkLoopsEndOnce) {
  EXPECT_TRUE(FindFiles(Folder.File("missing"), "*.*", true).empty());
  EXPECT_TRUE(FindFiles(Folder.File("b.flv"), "*.*", true).empty());
  fs::create_directory_symlink(Folder.Path(), Folder.File("sub2/back"));
  EXPECT_EQ(FindFiles(Folder.Path(), "*.flv", true).size(), 4u);
}

}  // namespace
}  // namespace vexmora::test
