// Merging the listed files into one output, from the inputs and from the
// converted outputs.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/app/app_test_support.h"

namespace vexmora::test {
namespace {

namespace fs = std::filesystem;
using enum TListCell;

using MergeRun = CoreTest;

TEST_F(MergeRun, InputsJoinIntoOneFileOfTheirTotalLength) {
  AddAll({MakeFlv("a.flv", 1.0), MakeFlv("b.flv", 2.0)});
  Core->SetMergeOn(true);
  Core->SetAfterConverterDone(acExit);
  ASSERT_EQ(Core->MergeKind(), MergeInputFiles);
  ASSERT_TRUE(Core->Start());
  EXPECT_TRUE(Core->Merging());
  EXPECT_EQ(Core->Converter().GetTask(0).Converting(), false);
  RunToEnd();

  ASSERT_EQ(Observer->MergeNotices.size(), 1u);
  EXPECT_TRUE(Observer->MergeNotices[0].Finished) << Observer->MergeNotices[0].ExceptionMsg;
  EXPECT_EQ(Core->MergeOutputFile(), OutputFile("All.avi"));
  EXPECT_NEAR(DurationOf(OutputFile("All.avi")), 3.0, 0.3);
  EXPECT_EQ(Core->Row(2)[ProgressText], "100");
  EXPECT_TRUE(Observer->Ended.empty()) << "no file was converted on its own";
  EXPECT_FALSE(fs::exists(OutputFile("a.avi")));
  EXPECT_EQ(Observer->NoticeTexts.size(), 1u);
  EXPECT_EQ(Actions.Calls, std::vector<std::string>{"exit"});
}

TEST_F(MergeRun, ConvertedOutputsJoinAndKeepTheirFinalNames) {
  AddAll({MakeFlv("a.flv", 1.0), MakeFlv("b.flv", 1.0)});
  Core->SetMergeOn(true);
  Core->SetMergeKind(MergeOutputFiles);
  Core->SetThreadCount(2);
  Core->SetAfterConverterDone(acExit);
  ASSERT_TRUE(Core->Start());
  EXPECT_TRUE(Core->Converting());
  RunToEnd();

  ASSERT_EQ(Observer->Ended.size(), 2u);
  ASSERT_EQ(Observer->MergeNotices.size(), 1u);
  EXPECT_TRUE(Observer->MergeNotices[0].Finished) << Observer->MergeNotices[0].ExceptionMsg;
  EXPECT_NEAR(DurationOf(OutputFile("All.avi")), 2.0, 0.3);
  EXPECT_NEAR(DurationOf(OutputFile("a.avi")), 1.0, 0.2);
  EXPECT_NEAR(DurationOf(OutputFile("b.avi")), 1.0, 0.2);
  EXPECT_EQ(Temporaries().size(), 2u);  // the rebuilt tasks' only
  EXPECT_TRUE(Core->MergeOn());
  EXPECT_EQ(Core->RowCount(), 3);
  EXPECT_EQ(Actions.Calls, std::vector<std::string>{"exit"});
}

TEST_F(MergeRun, AMergeThatCannotStartStillEndsItsCycle) {
  const std::string a = MakeFlv("a.flv");
  const std::string b = MakeFlv("b.flv");
  AddAll({a, b});
  Core->SetMergeOn(true);
  fs::remove(a);
  fs::remove(b);
  ASSERT_TRUE(Core->Start());
  RunToEnd();
  ASSERT_EQ(Observer->MergeNotices.size(), 1u);
  EXPECT_TRUE(Observer->MergeNotices[0].Exception);
  ASSERT_EQ(Observer->Warnings.size(), 1u);
  EXPECT_FALSE(Core->Busy());
  EXPECT_FALSE(fs::exists(OutputFile("All.avi")));
}

}  // namespace
}  // namespace vexmora::test
