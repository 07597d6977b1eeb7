/*
 * Converts small FLV inputs and checks where a run ends and what it reports on the way. One test
 * cuts a run short with a time limit and reads the written files back. The others collect every
 * progress report in a vector through FOnProgress, then compare the reports with each other, with
 * the expected times and with the file on disk. They call StartConvert(false) and read the results
 * as soon as it returns, so the handler must be set before that call.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "medialib/loader.h"
#include "tests/engine/conversion_support.h"
#include "tests/engine/sound_support.h"
#include "tests/fixtures/flv_fixtures.h"

namespace vexmora::test {
namespace {

using LimitsAndProgress = ConversionTest;

TEST_F(LimitsAndProgress, DurationLimitEndsWithItsLastFrame) {
  // B-frames make the decoder hold pictures back until it is drained.
  TFlvParams params;
  params.VideoCodec = TFlvVideoCodec::H264;
  params.AudioCodec = TFlvAudioCodec::Aac;
  params.BFrames = 3;
  params.DurationSeconds = 5;
  const std::string input = WriteFlv(params, Folder->File("bframes.flv"));
  for (const char* name : {"limit.avi", "limit.mp4"}) {
    SCOPED_TRACE(name);
    const std::string output = Folder->File(name);
    const TConversion run =
        Convert(Task, {input}, output, [](TCustomFFmpeg& t) { t.SetRecordingTime(3000000); });
    ASSERT_FALSE(run.Fatal) << run.Message;
    const TMediaSummary summary = Summarize(output);
    // 3 seconds at 25 pictures a second make 75. Losing more than one of the pictures held back at
    // the cut fails here.
    EXPECT_NEAR(summary.VideoFrames, 75, 1);
    EXPECT_NEAR(summary.Duration, 3.0, 0.1);
    // The sound is measured by itself, as a track of the wrong length need not show in the file's
    // duration.
    EXPECT_NEAR(SoundDuration(ReadSoundTrack(output)), 3.0, 0.1);
  }
}

TEST_F(LimitsAndProgress, JoinProgressRisesToTheTotal) {
  struct TReport {
    int FileIndex;
    int64_t Current, Total;
  };
  std::vector<TReport> reports;
  ASSERT_TRUE(TFFmpegLoader::Instance().Load(ConverterLibraries));
  Task.ResetTask();
  Task.Fverbose = -1;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Task.AddInputFile(Flv1Mp3));
  Task.SetVideoCodec("mpeg4");
  Task.SetAudioCodec("libmp3lame");
  ASSERT_GT(Task.AddOutputFile(Folder->File("joined_progress.avi"), true), 0);
  Task.ReportInterval = 0;
  Task.FOnProgress = [&](TCustomFFmpeg*, int fileIndex, int, int, float, float, int64_t, int64_t current,
                         int64_t total) { reports.push_back({fileIndex, current, total}); };
  Task.StartConvert(false);
  ASSERT_FALSE(Task.FatalException()) << Task.FatalMessage();
  ASSERT_FALSE(reports.empty());

  const int64_t total = reports.back().Total;
  // Three inputs of about 2 seconds give some 6000000; a total that left one out would be near
  // 4000000.
  ASSERT_GT(total, 5500000);
  int64_t previous = 0;
  int64_t lastOfFirstInput = 0;
  int64_t lastOfSecondInput = 0;
  for (const TReport& report : reports) {
    // Holds across the joins too: a time that restarted with each input would drop from about
    // 2000000 to 0.
    EXPECT_GE(report.Current, previous) << "the reported time went back";
    previous = report.Current;
    // Overwritten by each report of that input, so its last one remains.
    if (report.FileIndex == 0) lastOfFirstInput = report.Current;
    if (report.FileIndex == 1) lastOfSecondInput = report.Current;
  }
  EXPECT_NEAR(static_cast<double>(lastOfFirstInput), 2000000, 150000);
  EXPECT_NEAR(static_cast<double>(lastOfSecondInput), 4000000, 150000);
  // The last report: the whole join, as the list shows it in percent.
  EXPECT_EQ(reports.back().FileIndex, -1);
  // The division drops the fraction: of a total of 6000000, 5880000 gives 98 and passes, 5879999
  // gives 97 and fails. The next check also bounds an overshoot.
  EXPECT_GE(reports.back().Current * 100 / total, 98);
  EXPECT_NEAR(static_cast<double>(reports.back().Current), static_cast<double>(total), 150000);
}

// The size column: it never shrinks during a run, and the last report gives
// the size of the file left on disk.
TEST_F(LimitsAndProgress, ReportedSizeRisesToTheFileOnDisk) {
  ASSERT_TRUE(TFFmpegLoader::Instance().Load(ConverterLibraries));
  for (const char* name : {"sized.avi", "sized.mp4", "sized.flv"}) {
    SCOPED_TRACE(name);
    std::vector<int64_t> sizes;
    Task.ResetTask();
    Task.Fverbose = -1;
    ASSERT_TRUE(Task.AddInputFile(Flv1Mp3));
    const std::string output = Folder->File(name);
    ASSERT_GT(Task.AddOutputFile(output, true), 0);
    Task.ReportInterval = 0;
    Task.FOnProgress = [&](TCustomFFmpeg*, int, int, int, float, float, int64_t size, int64_t, int64_t) {
      sizes.push_back(size);
    };
    Task.StartConvert(false);
    ASSERT_FALSE(Task.FatalException()) << Task.FatalMessage();
    // With fewer than two reports the loop below would compare nothing.
    ASSERT_GE(sizes.size(), 2u);
    for (std::size_t i = 1; i < sizes.size(); ++i) EXPECT_GE(sizes[i], sizes[i - 1]) << "report " << i;
    // An exact match, so the last report must count what is written when the container is closed.
    EXPECT_EQ(sizes.back(), static_cast<int64_t>(std::filesystem::file_size(output)));
  }
}

}  // namespace
}  // namespace vexmora::test
