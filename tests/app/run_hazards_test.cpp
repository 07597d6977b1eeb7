// Runs under conditions a user does not choose: a folder made read-only
// before the outputs take their names, leftovers of programs that ended
// midway.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/core/kept_outputs.h"
#include "tests/app/app_test_support.h"
#include "tests/fixtures/flv_header_duration.h"
#include "tests/fixtures/permission_checks.h"

namespace vexmora::test {
namespace {

namespace fs = std::filesystem;
using enum TListCell;

using RunHazards = CoreTest;

// The program says it kept the output under its temporary name; neither this
// program nor the next one may then delete it as a leftover.
TEST_F(RunHazards, AnOutputKeptBecauseItsFolderBecameReadOnlySurvivesTheNextCleanUp) {
  const std::string keptList = Folder.File("KeptOutputs.lst");
  Core->KeptOutputs().SetListFile(keptList);
  AddAll({MakeFlv("clip.flv")});
  ASSERT_TRUE(Core->Start());
  // Outputs take their names in this thread, once it serves the run's end:
  // the folder is read-only by then, whatever the machine's speed.
  const fs::path out = Folder.File("out");
  fs::permissions(out, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  {
    const TPermissionChecks checks;
    RunToEnd();
  }
  fs::permissions(out, fs::perms::owner_write, fs::perm_options::add);

  ASSERT_EQ(Observer->Placements.size(), 1u);
  const TPlacement& placement = Observer->Placements[0];
  ASSERT_FALSE(placement.Placed);
  EXPECT_EQ(fs::path(placement.Path).parent_path(), out);
  EXPECT_NE(Core->Row(0).Note.find("The output is kept as " + placement.Path), std::string::npos)
      << Core->Row(0).Note;
  const auto size = fs::file_size(placement.Path);
  EXPECT_GT(size, 0u);

  // The folder is writable again; a program started next cleans up.
  TAppCore next(Table, Loop);
  next.KeptOutputs().SetListFile(keptList);
  next.SetOutputFolder(out.string());
  EXPECT_EQ(next.DeleteTempFile(), 0);
  ASSERT_TRUE(fs::exists(placement.Path));
  EXPECT_EQ(fs::file_size(placement.Path), size);
  EXPECT_FALSE(fs::exists(out / "clip.avi"));
}

// A first interrupt stops the run and keeps what was written; a second one
// that comes before the outputs take their names wins: the program is ending
// at once, and the temporaries go instead of taking the final names.
TEST_F(RunHazards, AStopFollowedByEndingAtOnceGivesNoOutputItsFinalName) {
  const std::string a = MakeFlv("a.flv", 30.0);
  const std::string b = MakeFlv("b.flv", 30.0);
  Core->SetThreadCount(1);
  int folders = 0;
  for (const bool merge : {true, false}) {
    for (const bool endingAtOnce : {false, true}) {
      const std::string what = std::string(merge ? "merge" : "single files") + (endingAtOnce ? ", ending at once" : "");
      const std::string out = Folder.File("out" + std::to_string(++folders));
      fs::create_directories(out);
      Core->Clear();
      Core->SetOutputFolder(out);
      AddAll({a, b});
      if (merge) {
        Core->SetMergeKind(MergeInputFiles);
        Core->SetMergeOn(true);
      }
      bool ending = false;
      Core->SetEndingAtOnce([&] { return ending; });
      ASSERT_TRUE(Core->Start()) << what;
      Core->StopAll();        // the first interrupt
      ending = endingAtOnce;  // the second, before the run's end is served
      RunToEnd();
      std::vector<std::string> names;
      for (const auto& entry : fs::directory_iterator(out)) names.push_back(entry.path().filename().string());
      const std::vector<std::string> kept{merge ? "All.avi" : "a.avi"};
      EXPECT_EQ(names, endingAtOnce ? std::vector<std::string>{} : kept) << what;
      Core->SetEndingAtOnce(nullptr);
    }
  }
}

// A duration no file can have counts as unknown in the list: the row and
// the merge totals stay sensible, and a run shows "---" as for any file of
// unknown length.
TEST_F(RunHazards, AnAbsurdDurationInTheHeaderCountsAsUnknown) {
  const std::string absurd = MakeFlv("absurd.flv");
  SetHeaderDuration(absurd, 9.2e12);
  AddAll({absurd, MakeFlv("two.flv", 2.0)});
  EXPECT_EQ(Core->Row(0)[DurationText], "00:00");
  EXPECT_EQ(Core->Row(0)[FullDurationText], "00:00");
  Core->SetMergeOn(true);
  ASSERT_TRUE(Core->MergeOn());
  EXPECT_EQ(Core->Row(2)[DurationText], "00:02");
  Core->SetMergeOn(false);
  Core->SetProgressInterval(1);
  ASSERT_TRUE(Core->Start());
  RunToEnd();
  EXPECT_EQ(Core->Row(0)[ProgressText], "100");
  EXPECT_TRUE(fs::exists(OutputFile("absurd.avi")));
}

}  // namespace
}  // namespace vexmora::test
