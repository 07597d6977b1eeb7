// Inputs and settings nobody should meet: rates and picture sizes no encoder
// takes, an input cut short while it is converted.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "engine/ffmpeg_exception.h"
#include "medialib/loader.h"
#include "tests/engine/conversion_support.h"
#include "tests/fixtures/flv_fixtures.h"

namespace vexmora::test {
namespace {

namespace fs = std::filesystem;

using HostileInputs = ConversionTest;

// A rate of 1,000,000,000 frames a second never finished, a picture of
// 8000x8000 took minutes and gigabytes: both are refused when the output is
// set up, with the reason, before anything is converted.
TEST_F(HostileInputs, RatesAndPictureSizesNoEncoderTakesAreRefusedWithTheReason) {
  TFlvParams wide;
  wide.Width = 8200;
  wide.Height = 16;
  wide.AudioCodec = TFlvAudioCodec::None;
  wide.DurationSeconds = 0.04;
  const std::string wideInput = WriteFlv(wide, Folder->File("wide.flv"));
  struct TCase {
    const char* Name;
    std::string Input;
    std::function<void(TCustomFFmpeg&)> Configure;
    const char* Problem;  // the start of the reason; null when the output is set up
  } cases[] = {
      {"1e9 frames a second", Flv1Mp3, [](TCustomFFmpeg& t) { t.SetFrameRate("1000000000"); },
       "The frame rate 1000000000 cannot be encoded: the encoders and containers take at most 1000 frames a second"},
      {"1001 frames a second with H.264", Flv1Mp3,
       [](TCustomFFmpeg& t) {
         t.SetVideoCodec("libx264");
         t.SetFrameRate("1001");
       },
       "The frame rate 1001 cannot be encoded"},
      {"1000 frames a second", Flv1Mp3, [](TCustomFFmpeg& t) { t.SetFrameRate("1000"); }, nullptr},
      {"a profile's 6000x6000", Flv1Mp3, [](TCustomFFmpeg& t) { t.SetFrameSize("6000x6000"); },
       "The picture size 6000x6000 cannot be encoded: the encoders take at most 8192x4320 pixels"},
      {"8192x4320", Flv1Mp3, [](TCustomFFmpeg& t) { t.SetFrameSize("8192x4320"); }, nullptr},
      {"an input 8200 pixels wide", wideInput, nullptr, "The picture size 8200x16 cannot be encoded"},
      {"padded beyond the limit", Flv1Mp3,
       [](TCustomFFmpeg& t) {
         t.SetFrameSize("8000x240");
         t.SetPadRight(200);
       },
       "The picture size 8200x240 cannot be encoded"},
  };
  ASSERT_TRUE(TFFmpegLoader::Instance().Load(ConverterLibraries));
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Name);
    const std::string output = Folder->File("limits.mp4");
    fs::remove(output);
    Task.ResetTask();
    Task.Fverbose = -1;
    ASSERT_TRUE(Task.AddInputFile(test.Input)) << Task.LastErrMsg();
    // A rate is refused when it is set, a size when the output is set up.
    int added = -1;
    std::string reason;
    try {
      if (test.Configure) test.Configure(Task);
      added = Task.AddOutputFile(output, false);
      reason = Task.LastErrMsg();
    } catch (const FFmpegException& error) {
      reason = error.what();
    }
    if (test.Problem == nullptr) {
      EXPECT_GE(added, 0) << reason;
      continue;
    }
    EXPECT_LT(added, 0);
    EXPECT_NE(reason.find(test.Problem), std::string::npos) << reason;
    EXPECT_FALSE(fs::exists(output) && fs::file_size(output) > 0);
  }
  Task.ResetTask();
}

// Cuts its input short when the first picture is decoded: the demuxer has
// read only the start of the file by then, whatever the machine's speed.
class TCuttingTask : public TCustomFFmpeg {
 public:
  std::string Input;
  bool Cut = false;

 protected:
  bool PreProcessVideoFrame(TAVInputStream& ist, AVFrame* picture) override {
    if (!Cut) {
      fs::resize_file(Input, fs::file_size(Input) * 2 / 5);
      Cut = true;
    }
    return TCustomFFmpeg::PreProcessVideoFrame(ist, picture);
  }
};

TEST_F(HostileInputs, AnInputCutShortWhileItIsConvertedEndsWithThatReason) {
  TFlvParams params;
  params.Width = 160;
  params.Height = 120;
  params.DurationSeconds = 30;
  for (const bool join : {false, true}) {
    SCOPED_TRACE(join ? "joined" : "alone");
    TCuttingTask task;
    task.Input = WriteFlv(params, Folder->File("cut.flv"));
    const auto whole = fs::file_size(task.Input);
    const std::vector<std::string> inputs =
        join ? std::vector<std::string>{Flv1Mp3, task.Input} : std::vector<std::string>{task.Input};
    const TConversion run = Convert(task, inputs, Folder->File("cut.avi"), nullptr, join);
    ASSERT_TRUE(task.Cut);
    EXPECT_TRUE(run.Fatal);
    EXPECT_FALSE(run.Finished);
    EXPECT_EQ(run.Message, task.Input + ": the input ended early: it shrank from " + std::to_string(whole) + " to " +
                               std::to_string(whole * 2 / 5) + " bytes while it was converted");
  }
}

// A file that is short from the start is converted as far as it goes, as
// before: only a file that shrinks during the run ended early.
TEST_F(HostileInputs, AFileTruncatedBeforeTheRunStillConvertsAsFarAsItGoes) {
  const std::string truncated = WriteFlvFixture(TFlvFixture::Truncated, Folder->Path());
  const TConversion run = Convert(Task, {truncated}, Folder->File("truncated.avi"), nullptr);
  EXPECT_FALSE(run.Fatal) << run.Message;
  EXPECT_TRUE(run.Finished);
}

}  // namespace
}  // namespace vexmora::test
