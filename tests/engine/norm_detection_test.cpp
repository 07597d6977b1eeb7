#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "medialib/loader.h"
#include "tests/engine/conversion_support.h"
#include "tests/fixtures/flv_fixtures.h"

namespace vexmora::test {
namespace {

using NormDetection = ConversionTest;

TEST_F(NormDetection, TargetWithoutNormFollowsTheInputs) {
  auto input = [&](int num, int den) {
    TFlvParams params;
    params.FrameRateNum = num;
    params.FrameRateDen = den;
    params.AudioCodec = TFlvAudioCodec::None;
    params.DurationSeconds = 1;
    return WriteFlv(params, Folder->File("norm_" + std::to_string(num) + ".flv"));
  };
  const std::string ntsc = input(30000, 1001);
  const std::string pal = input(25, 1);
  const std::string slow = input(15, 1);  // decides no norm
  struct TCase {
    std::vector<std::string> Inputs;
    const char* DefaultNorm;  // the other norm, so only the inputs can decide
    int Width, Height;
  } cases[] = {
      {{ntsc}, "pal", 352, 240},
      {{pal}, "ntsc", 352, 288},
      // The frame rate is the last input's; an earlier input decides.
      {{ntsc, slow}, "pal", 352, 240},
      {{pal, slow}, "ntsc", 352, 288},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Inputs.size() << " inputs, default " << c.DefaultNorm);
    ASSERT_TRUE(TFFmpegLoader::Instance().Load(ConverterLibraries));
    Task.ResetTask();
    Task.Fverbose = -1;
    for (const std::string& file : c.Inputs) ASSERT_TRUE(Task.AddInputFile(file));
    Task.SetTarget("vcd", "auto", c.DefaultNorm);
    EXPECT_EQ(Task.Fframe_width, c.Width);
    EXPECT_EQ(Task.Fframe_height, c.Height);
  }
}

}  // namespace
}  // namespace vexmora::test
