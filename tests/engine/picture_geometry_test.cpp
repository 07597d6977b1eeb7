// The picture's geometry: crop, scale and pad with and without per-file
// filters, and pictures whose size changes in the middle of a file.
#include <gtest/gtest.h>

#include "tests/engine/conversion_support.h"
#include "tests/fixtures/offset_fixtures.h"

namespace vexmora::test {
namespace {

using PictureGeometry = ConversionTest;

struct TProfile {
  const char* Name;
  const char* Extension;
  std::function<void(TCustomFFmpeg&)> Codecs;
};

const TProfile Profiles[] = {
    {"avi", "avi", [](TCustomFFmpeg& t) { t.SetVideoCodec("mpeg4"); t.SetAudioCodec("libmp3lame"); }},
    {"flv", "flv", [](TCustomFFmpeg&) {}},
    {"mp4", "mp4", [](TCustomFFmpeg& t) { t.SetVideoCodec("libx264"); t.SetAudioCodec("aac"); }},
};

TEST_F(PictureGeometry, APictureSizeChangeMidStreamKeepsTheOutputSize) {
  TFlvParams first;  // 320x240 for 2 s, then 352x288 for 2 s
  TFlvParams second;
  second.Width = 352;
  second.Height = 288;
  const std::string input = WriteSplicedFlv({first, second}, 0, Folder->File("size_change.flv"));
  const TPicture afterChange = DecodePicture(input, 75);
  ASSERT_EQ(afterChange.Width, 352);
  const double sourceLuma = afterChange.MeanY(0, afterChange.Height);

  for (const TProfile& profile : Profiles) {
    for (const char* filter : {"", "vflip"}) {
      SCOPED_TRACE(testing::Message() << profile.Name << " filter '" << filter << "'");
      const std::string output = Folder->File(std::string("size_changed.") + profile.Extension);
      const TConversion run = Convert(Task, {input}, output, [&](TCustomFFmpeg& t) {
        profile.Codecs(t);
        t.SetVideoFilters(filter);
      });
      ASSERT_TRUE(run.Started) << run.Message;
      ASSERT_FALSE(run.Fatal) << run.Message;
      const TMediaSummary result = Summarize(output);
      EXPECT_EQ(result.Width, 320);
      EXPECT_EQ(result.Height, 240);
      EXPECT_EQ(result.OtherSizedPictures, 0);
      EXPECT_NEAR(result.Duration, 4.0, 0.2);
      EXPECT_NEAR(result.VideoFrames, 100, 3);
      // The bars are vertical: every band of rows of a scaled picture has the
      // source's brightness, flipped or not; garbage in a half would not.
      const TPicture picture = DecodePicture(output, 75);
      ASSERT_EQ(picture.Height, 240);
      EXPECT_NEAR(picture.MeanY(0, 120), sourceLuma, 4);
      EXPECT_NEAR(picture.MeanY(120, 240), sourceLuma, 4);
    }
  }
}

TEST_F(PictureGeometry, CropScaleAndPadAreTheSameWithPerFileFilters) {
  auto geometry = [](TCustomFFmpeg& t) {
    // Pictures only: AVI would hold a first picture that starts after the
    // sound, which a filter resetting the times does not.
    t.Faudio_disable = true;
    t.SetVideoCodec("mpeg4");
    t.SetQScale(2);
    t.SetCropTop(20);
    t.SetCropBottom(20);
    t.SetCropLeft(40);
    t.SetCropRight(40);
    t.SetFrameSize("320x240");
    t.SetPadTop(24);
    t.SetPadBottom(24);
  };
  const std::string plain = Folder->File("geometry_plain.avi");
  const TConversion reference = Convert(Task, {Flv1Mp3}, plain, geometry);
  ASSERT_FALSE(reference.Fatal) << reference.Message;
  const TPicture expected = DecodePicture(plain, 10);
  ASSERT_EQ(expected.Width, 320);
  ASSERT_EQ(expected.Height, 288);

  // Filters that leave every pixel where it was.
  for (const char* filter : {"setpts=PTS-STARTPTS", "hflip,hflip", "negate,negate"}) {
    SCOPED_TRACE(filter);
    const std::string output = Folder->File("geometry_filtered.avi");
    const TConversion run = Convert(Task, {Flv1Mp3}, output, [&](TCustomFFmpeg& t) {
      geometry(t);
      t.SetVideoFilters(filter);
    });
    ASSERT_FALSE(run.Fatal) << run.Message;
    const TPicture picture = DecodePicture(output, 10);
    ASSERT_EQ(picture.Width, 320);
    ASSERT_EQ(picture.Height, 288);
    EXPECT_NEAR(picture.MeanY(0, 22), 16, 3);  // black in video range
    EXPECT_NEAR(picture.MeanY(266, 288), 16, 3);
    EXPECT_GT(picture.MeanY(30, 258), 40);     // the picture itself
    EXPECT_LT(LumaDifference(picture, expected), 2.0);
  }
}

}  // namespace
}  // namespace vexmora::test
