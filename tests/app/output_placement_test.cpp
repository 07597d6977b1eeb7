// Finished outputs take their final names without ever replacing a file.
#include "app/core/output_placement.h"
#include "app/core/temporary_lock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/fixtures/file_contents.h"
#include "tests/fixtures/temp_dir.h"

namespace vexmora::test {
namespace {

namespace fs = std::filesystem;

std::string Contents(const std::string& path) {
  return ReadWholeFile(path);
}

class OutputPlacement : public ::testing::Test {
 protected:
  std::string Temporary(const std::string& text) {
    const std::string path = Folder.File(".~temp" + std::to_string(++FCount) + ".avi");
    std::ofstream(path) << text;
    return path;
  }
  void Existing(const std::string& name) { std::ofstream(Folder.File(name)) << "not ours"; }

  TTempDir Folder;
  int FCount = 0;
};

TEST_F(OutputPlacement, ATakenNameGivesWayToTheNextFreeOneAndNothingIsReplaced) {
  struct TCase {
    std::vector<std::string> Existing;
    std::vector<std::string> UsedByOthers;
    std::string Wanted;
    std::string Expected;
  } cases[] = {
      {{}, {}, "clip.avi", "clip.avi"},
      {{"clip.avi"}, {}, "clip.avi", "clip_1.avi"},
      {{"clip.avi", "clip_1.avi"}, {}, "clip.avi", "clip_2.avi"},
      {{"clip.avi"}, {"clip_1.avi"}, "clip.avi", "clip_2.avi"},
      {{"movie_psp.mp4"}, {}, "movie_psp.mp4", "movie_1_psp.mp4"},
      {{"a.b.avi"}, {}, "a.b.avi", "a.b_1.avi"},
  };
  for (const TCase& test : cases) {
    for (const auto& entry : fs::directory_iterator(Folder.Path())) fs::remove(entry.path());
    for (const std::string& name : test.Existing) Existing(name);
    const std::string temporary = Temporary("converted");
    const TPlacement placement = PlaceOutput(temporary, Folder.Path(), test.Wanted, [&](const std::string& name) {
      return std::find(test.UsedByOthers.begin(), test.UsedByOthers.end(), name) != test.UsedByOthers.end();
    });
    EXPECT_TRUE(placement.Placed) << test.Wanted << ": " << placement.Error;
    EXPECT_EQ(placement.Name, test.Expected);
    EXPECT_EQ(placement.Path, Folder.File(test.Expected));
    EXPECT_EQ(Contents(placement.Path), "converted");
    EXPECT_FALSE(fs::exists(temporary));
    for (const std::string& name : test.Existing) EXPECT_EQ(Contents(Folder.File(name)), "not ours") << name;
  }
}

TEST_F(OutputPlacement, ANameTooLongForTheFileSystemIsShortened) {
  const std::string stem(250, 'x');
  const TPlacement placement = PlaceOutput(Temporary("converted"), Folder.Path(), stem + "_psp.mp4", nullptr);
  ASSERT_TRUE(placement.Placed) << placement.Error;
  EXPECT_LE(placement.Name.size(), 255u);
  EXPECT_EQ(placement.Name.substr(placement.Name.size() - 8), "_psp.mp4");
  EXPECT_EQ(Contents(placement.Path), "converted");

  // Cut at a character, not inside one.
  std::string wide;
  for (int i = 0; i < 130; ++i) wide += "\xc3\xa9";  // é
  const TPlacement accented = PlaceOutput(Temporary("converted"), Folder.Path(), wide + ".avi", nullptr);
  ASSERT_TRUE(accented.Placed) << accented.Error;
  EXPECT_EQ(accented.Name.size() % 2, 0u);  // 2-byte characters plus ".avi"
}

TEST_F(OutputPlacement, AnOutputThatCannotBePlacedStaysWhereItIs) {
  const std::string temporary = Temporary("converted");
  const TPlacement placement = PlaceOutput(temporary, Folder.File("gone"), "clip.avi", nullptr);
  EXPECT_FALSE(placement.Placed);
  EXPECT_EQ(placement.Path, temporary);
  EXPECT_FALSE(placement.Error.empty());
  EXPECT_EQ(Contents(temporary), "converted");
}

TEST_F(OutputPlacement, OnlyOneOfTwoCreatorsGetsAName) {
  std::string first = Folder.File("x");
  std::string second = Folder.File("x");
  const TTemporaryLock one = TTemporaryLock::Create(first, nullptr);
  const TTemporaryLock two = TTemporaryLock::Create(second, nullptr);
  EXPECT_TRUE(one.Holds());
  EXPECT_FALSE(two.Holds());
  EXPECT_EQ(errno, EEXIST);
}

}  // namespace
}  // namespace vexmora::test
