// What reaches the disk: write failures, inputs that give nothing, and
// containers with rules of their own.
#include <gtest/gtest.h>

#include <filesystem>

#include "medialib/media_utils.h"
#include "tests/engine/conversion_support.h"
#include "tests/fixtures/file_size_limit.h"
#include "tests/fixtures/offset_fixtures.h"

namespace vexmora::test {
namespace {

namespace fs = std::filesystem;
using OutputWriting = ConversionTest;

TEST_F(OutputWriting, AFailedWriteEndsTheRunWithAWriteError) {
  // Long enough for the output to pass the library's write buffer mid-run.
  TFlvParams params;
  params.VideoCodec = TFlvVideoCodec::None;
  params.DurationSeconds = 6;
  const std::string input = WriteFlv(params, Folder->File("six_seconds.flv"));
  const std::string output = Folder->File("full.wav");
  const TConversion complete = Convert(Task, {input}, output, nullptr);
  ASSERT_FALSE(complete.Fatal) << complete.Message;
  const int64_t size = GetFileSize(output);
  ASSERT_GT(size, 1000000);

  struct TCase {
    const char* Where;
    int64_t Room;  // bytes the disk takes
    const char* Message;
  } cases[] = {
      // The header is completed last: everything but the end fits.
      {"trailer", size - 8, "av_write_trailer(): Error while writing output (File too large)"},
      {"packets", 100000, "av_interleaved_write_frame(): Error while writing output (File too large)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Where);
    TConversion run;
    {
      TFileSizeLimit disk(static_cast<rlim_t>(c.Room));
      run = Convert(Task, {input}, output, nullptr);
    }
    ASSERT_TRUE(run.Started) << run.Message;
    EXPECT_TRUE(run.Fatal);
    EXPECT_FALSE(run.Finished);
    EXPECT_EQ(run.Message, c.Message);
    EXPECT_EQ(run.Terminations, 1);
  }
}

TEST_F(OutputWriting, AnInputThatDecodesToNothingFailsAndLeavesNoFile) {
  TFlvParams params;
  params.VideoCodec = TFlvVideoCodec::None;
  const std::string damaged = WriteFlvWithBlankPayloads(params, Folder->File("blank.flv"));
  const std::string output = Folder->File("blank.mp3");
  const TConversion run = Convert(Task, {damaged}, output, nullptr);
  ASSERT_TRUE(run.Started) << run.Message;
  EXPECT_TRUE(run.Fatal);
  EXPECT_FALSE(run.Finished);
  EXPECT_EQ(run.Message, "Nothing was converted: the input gave no frame that could be decoded");
  EXPECT_FALSE(fs::exists(output));
}

}  // namespace
}  // namespace vexmora::test
