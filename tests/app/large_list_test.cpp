// A conversion list far longer than the descriptors a process may hold: a
// listed file holds none, so the whole list converts, two files at a time.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>

#include "tests/app/app_test_support.h"
#include "tests/fixtures/flv_fixtures.h"

namespace vexmora::test {
namespace {

namespace fs = std::filesystem;

// Lowers the soft limit of open descriptors while it lives.
class TDescriptorLimit {
 public:
  // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can raise
  // the soft one again without special rights.
  explicit TDescriptorLimit(rlim_t limit) {
    getrlimit(RLIMIT_NOFILE, &FSaved);
    rlimit lowered = FSaved;
    lowered.rlim_cur = limit;
    EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
  }
  ~TDescriptorLimit() { setrlimit(RLIMIT_NOFILE, &FSaved); }
  // A copy would restore the limit at its own end, while the first object still needs it lowered.
  TDescriptorLimit(const TDescriptorLimit&) = delete;
  TDescriptorLimit& operator=(const TDescriptorLimit&) = delete;

 private:
  rlimit FSaved{};
};

using LargeList = CoreTest;

TEST_F(LargeList, TwoThousandFilesConvertUnderALimitOf256Descriptors) {
  TFlvParams params;
  params.AudioCodec = TFlvAudioCodec::None;
  params.Width = 32;
  params.Height = 32;
  params.DurationSeconds = 0.2;
  const std::string sample = WriteFlv(params, Folder.File("sample.flv"));
  std::vector<std::string> files;
  for (int i = 0; i < 2000; ++i) {
    char name[32];
    std::snprintf(name, sizeof(name), "in/clip%04d.flv", i);
    files.push_back(Folder.File(name));
    fs::copy_file(sample, files.back());
  }

  // Set after the samples are written and in force until the test ends, so both adding and
  // converting run under it. One descriptor held for each listed file would use up the 256 long
  // before the 2000th is added.
  const TDescriptorLimit limit(256);
  for (const std::string& file : files) ASSERT_TRUE(Core->AddFilesToList(file).Added) << file;
  EXPECT_TRUE(Temporaries().empty());
  Core->SetThreadCount(2);
  ASSERT_TRUE(Core->Start());
  RunToEnd();

  EXPECT_LE(Observer->MostRunning, 2);
  ASSERT_EQ(Observer->Ended.size(), 2000u);
  int finished = 0;
  // A row counts only if it finished and carries no exception.
  for (const auto& [row, info] : Observer->Ended) finished += info.Finished && !info.Exception ? 1 : 0;
  EXPECT_EQ(finished, 2000) << (Observer->Warnings.empty() ? "" : Observer->Warnings.front());
  int outputs = 0;
  for (const auto& entry : fs::directory_iterator(Folder.File("out"))) outputs += entry.path().extension() == ".avi";
  EXPECT_EQ(outputs, 2000);
  // The sample lasts 0.2 seconds, so an output that exists but holds next to nothing fails here.
  EXPECT_GT(DurationOf(OutputFile("clip1999.avi")), 0.1);
  EXPECT_TRUE(Temporaries().empty());
}

}  // namespace
}  // namespace vexmora::test
