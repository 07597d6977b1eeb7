#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/core/folder_scan.h"
#include "tests/fixtures/permission_checks.h"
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

// Opening a FIFO waits for a writer; a folder scan hands nothing but regular
// files on, and names what it could not take.
TEST_F(FolderScan, OnlyRegularFilesAreListedAndWhatCannotBeTakenIsNamed) {
  ASSERT_EQ(mkfifo(Folder.File("pipe.flv").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(Folder.File("sub1/deeper/pipe.flv").c_str(), 0600), 0);
  const int socketFile = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = Folder.File("sub2/socket.flv");
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
  ASSERT_EQ(bind(socketFile, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  fs::create_symlink(Folder.File("gone.flv"), Folder.File("broken.flv"));
  fs::create_directories(Folder.File("sub3/hidden"));
  std::ofstream(Folder.File("sub3/hidden/e.flv")) << "x";
  fs::permissions(Folder.File("sub3"), fs::perms::none);

  TFolderScan scan;
  std::vector<std::string> found;
  {
    const TPermissionChecks checks;
    scan = ScanFolder(Folder.Path(), "*.flv", true);
    found = FindFiles(Folder.Path(), "*.flv", true);
  }
  fs::permissions(Folder.File("sub3"), fs::perms::owner_all);
  close(socketFile);

  EXPECT_EQ(Relative(scan.Files), (std::vector<std::string>{"b.flv", "sub1/c.flv", "sub1/deeper/d.flv", "sub2/e.flv"}));
  std::vector<std::string> refused;
  for (const auto& [path, reason] : scan.Refused)
    refused.push_back(fs::path(path).lexically_relative(Folder.Path()).string() + ": " + reason);
  EXPECT_EQ(refused, (std::vector<std::string>{"broken.flv: not a regular file", "pipe.flv: not a regular file",
                                               "sub1/deeper/pipe.flv: not a regular file",
                                               "sub2/socket.flv: not a regular file",
                                               "sub3: the folder cannot be read: Permission denied"}));
  EXPECT_EQ(found, scan.Files);
}

}  // namespace
}  // namespace vexmora::test
