#include <gtest/gtest.h>

#include "tests/engine/conversion_support.h"

namespace vexmora::test {
namespace {

using PictureAndSound = ConversionTest;

TEST_F(PictureAndSound, ClipIsCutFromTheRightPlace) {
  const std::string output = Folder->File("clip.avi");
  const TConversion run = Convert(Task, {Flv1Mp3}, output, [](TCustomFFmpeg& t) {
    t.SetVideoCodec("mpeg4");
    t.SetLibraryOption("qscale", "2");
    t.SetQScale(2);
    t.SetStartTime(1000000);
    t.SetRecordingTime(1000000);
  });
  ASSERT_FALSE(run.Fatal) << run.Message;
  const TMediaSummary result = Summarize(output);
  EXPECT_NEAR(result.Duration, 1.0, 0.15);
  EXPECT_NEAR(result.VideoFrames, 25, 2);

  // The first picture of the clip is the input's picture at 1 s, not at 0 s.
  const TPicture first = DecodePicture(output, 0);
  const double toSecondOne = LumaDifference(first, DecodePicture(Flv1Mp3, 25));
  const double toStart = LumaDifference(first, DecodePicture(Flv1Mp3, 0));
  EXPECT_LT(toSecondOne, 3.0);
  EXPECT_LT(toSecondOne, toStart);
}

TEST_F(PictureAndSound, CropThenScaleBackToTheOutputSize) {
  const std::string output = Folder->File("crop.avi");
  const TConversion run = Convert(Task, {Flv1Mp3}, output, [](TCustomFFmpeg& t) {
    t.SetVideoCodec("mpeg4");
    t.SetQScale(2);
    t.SetCropTop(8);
    t.SetCropBottom(8);
    EXPECT_EQ(t.Fframe_height, 224);  // the picture the scaler starts from
    t.SetCropLeft(40);
    t.SetCropRight(40);
    t.SetFrameSize("320x240");
  });
  ASSERT_FALSE(run.Fatal) << run.Message;
  const TPicture picture = DecodePicture(output, 10);
  ASSERT_EQ(picture.Width, 320);
  ASSERT_EQ(picture.Height, 240);
  // The fixture's bars are vertical: the side crops, stretched back to the
  // full width, move them.
  EXPECT_GT(LumaDifference(picture, DecodePicture(Flv1Mp3, 10)), 2.0);
}

TEST_F(PictureAndSound, PaddingAddsBlackBorders) {
  const std::string output = Folder->File("pad.avi");
  const TConversion run = Convert(Task, {Flv1Mp3}, output, [](TCustomFFmpeg& t) {
    t.SetVideoCodec("mpeg4");
    t.SetQScale(2);
    t.SetPadTop(32);
    t.SetPadBottom(32);
  });
  ASSERT_FALSE(run.Fatal) << run.Message;
  const TPicture picture = DecodePicture(output, 5);
  ASSERT_EQ(picture.Width, 320);
  ASSERT_EQ(picture.Height, 304);
  EXPECT_NEAR(picture.MeanY(0, 30), 16, 3);      // black in video range
  EXPECT_NEAR(picture.MeanY(274, 304), 16, 3);
  EXPECT_GT(picture.MeanY(100, 200), 40);        // the picture itself
}

TEST_F(PictureAndSound, VolumeScalesSamplesAndClips) {
  const std::string plain = Folder->File("plain.wav");
  const std::string louder = Folder->File("louder.wav");
  const std::string clipped = Folder->File("clipped.wav");
  ASSERT_FALSE(Convert(Task, {Flv1Mp3}, plain, nullptr).Fatal);
  ASSERT_FALSE(Convert(Task, {Flv1Mp3}, louder, [](TCustomFFmpeg& t) { t.SetAudioVolume(512); }).Fatal);
  ASSERT_FALSE(Convert(Task, {Flv1Mp3}, clipped, [](TCustomFFmpeg& t) { t.SetAudioVolume(8192); }).Fatal);
  const int16_t plainPeak = Summarize(plain).PeakSample;
  ASSERT_GT(plainPeak, 1000);
  ASSERT_LT(plainPeak, 16000);
  EXPECT_NEAR(Summarize(louder).PeakSample, 2 * plainPeak, 4);
  EXPECT_EQ(Summarize(clipped).PeakSample, 32767);
}

TEST_F(PictureAndSound, FrameRateControl) {
  struct TCase {
    int SyncMethod;
    const char* Rate;
    int Frames;      // written
    bool Duplicates, Drops;
  } cases[] = {
      {-1, "50", 100, true, false},  // constant-rate output above the input rate: duplicates
      {-1, "10", 20, false, true},   // below it: drops
      {0, "50", 50, false, false},   // every frame once, at its own time
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "vsync " << c.SyncMethod << " r " << c.Rate);
    const std::string output = Folder->File("rate.avi");
    const TConversion run = Convert(Task, {Flv1Mp3}, output, [&](TCustomFFmpeg& t) {
      t.SetVideoCodec("mpeg4");
      t.SetFrameRate(c.Rate);
      t.SetVideoSyncMethod(c.SyncMethod);
      t.Faudio_disable = true;
    });
    ASSERT_FALSE(run.Fatal) << run.Message;
    EXPECT_EQ(Task.Fnb_frames_dup > 0, c.Duplicates) << Task.Fnb_frames_dup;
    EXPECT_EQ(Task.Fnb_frames_drop > 0, c.Drops) << Task.Fnb_frames_drop;
    EXPECT_NEAR(Summarize(output).VideoFrames, c.Frames, 3);
  }
}

}  // namespace
}  // namespace vexmora::test
