#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/conversion_support.h"
#include "tests/fixtures/flv_fixtures.h"
#include "tests/fixtures/temp_dir.h"

namespace vexmora::test {
namespace {

class Conversion : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Folder = new TTempDir();
    Flv1Mp3 = WriteFlvFixture(TFlvFixture::Flv1Mp3, Folder->Path());
    H264Aac = WriteFlvFixture(TFlvFixture::H264Aac, Folder->Path());
  }
  static void TearDownTestSuite() {
    delete Folder;
    Folder = nullptr;
  }

  static TTempDir* Folder;
  static std::string Flv1Mp3;
  static std::string H264Aac;
  TCustomFFmpeg Task;
};

TTempDir* Conversion::Folder = nullptr;
std::string Conversion::Flv1Mp3;
std::string Conversion::H264Aac;

TEST_F(Conversion, Flv1Mp3ToMp4) {
  const std::string output = Folder->File("out.mp4");
  const TConversion run = Convert(Task, {Flv1Mp3}, output, [](TCustomFFmpeg& t) {
    t.SetVideoCodec("libx264");
    t.SetAudioCodec("aac");
  });
  ASSERT_TRUE(run.Started) << run.Message;
  EXPECT_FALSE(run.Fatal) << run.Message;
  EXPECT_TRUE(run.Finished);
  EXPECT_EQ(run.Terminations, 1);
  const TMediaSummary summary = Summarize(output);
  ASSERT_TRUE(summary.Opened);
  EXPECT_EQ(summary.VideoCodec, AV_CODEC_ID_H264);
  EXPECT_EQ(summary.AudioCodec, AV_CODEC_ID_AAC);
  EXPECT_EQ(summary.Width, 320);
  EXPECT_EQ(summary.Height, 240);
  EXPECT_NEAR(summary.Duration, 2.0, 0.2);
  EXPECT_NEAR(summary.VideoStart, summary.AudioStart, 0.1);
  EXPECT_GE(summary.VideoFrames, 48);
}

}  // namespace
}  // namespace vexmora::test
