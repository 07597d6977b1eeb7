// Temporaries of running tasks against the clean-up of leftovers by another
// running program: the clean-up may come at any moment, also between the
// creation of a temporary and its lock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/core/temporary_lock.h"
#include "tests/fixtures/temp_dir.h"

namespace vexmora::test {
namespace {

namespace fs = std::filesystem;

class TemporaryLock : public ::testing::Test {
 protected:
  // The names a creator tries: .~temp.avi, then .~temp1.avi, .~temp2.avi, …
  std::string NextName() { return Folder.File(".~temp" + std::to_string(++FNamesGiven) + ".avi"); }

  TTempDir Folder;

 private:
  int FNamesGiven = 0;
};

TEST_F(TemporaryLock, ACleanUpBetweenCreationAndLockLosesTheCreatorNoFile) {
  std::string path = Folder.File(".~temp.avi");
  int windows = 0;
  bool deletedInWindow = false;
  const TTemporaryLock lock = TTemporaryLock::Create(path, [&] { return NextName(); }, [&](const std::string& made) {
    if (windows++ == 0) deletedInWindow = DeleteUnlockedTemporary(made);  // the other program's clean-up
  });

  ASSERT_TRUE(lock.Holds());
  EXPECT_TRUE(deletedInWindow) << "the clean-up came before the lock";
  EXPECT_EQ(path, Folder.File(".~temp1.avi")) << "the creator saw its file go and took another name";
  EXPECT_TRUE(fs::exists(path));
  EXPECT_FALSE(DeleteUnlockedTemporary(path));
  EXPECT_TRUE(fs::exists(path)) << "a locked temporary stays";
}

TEST_F(TemporaryLock, ATakenNameGivesWayAndAnUnlockedLeftoverGoes) {
  std::ofstream(Folder.File(".~temp.avi")) << "left over";
  std::string path = Folder.File(".~temp.avi");
  TTemporaryLock lock = TTemporaryLock::Create(path, [&] { return NextName(); });
  ASSERT_TRUE(lock.Holds());
  EXPECT_EQ(path, Folder.File(".~temp1.avi"));
  EXPECT_TRUE(fs::is_empty(path));

  EXPECT_TRUE(DeleteUnlockedTemporary(Folder.File(".~temp.avi")));
  EXPECT_FALSE(fs::exists(Folder.File(".~temp.avi")));
  lock = TTemporaryLock();
  EXPECT_TRUE(DeleteUnlockedTemporary(path)) << "its task is over";
  EXPECT_FALSE(DeleteUnlockedTemporary(path)) << "nothing left to delete";
}

TEST_F(TemporaryLock, AFolderThatCannotTakeTheFileGivesNoLockAndSaysWhy) {
  std::string path = Folder.File("missing/.~temp.avi");
  const TTemporaryLock lock = TTemporaryLock::Create(path, [&] { return NextName(); });
  EXPECT_FALSE(lock.Holds());
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(path, Folder.File("missing/.~temp.avi"));
}

}  // namespace
}  // namespace vexmora::test
