// Joined inputs of different shapes and with different streams: every part
// keeps its shape inside the output's frame, a part without sound is silent
// and one without pictures is black, each for its own length.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/engine/conversion_support.h"
#include "tests/fixtures/merge_fixtures.h"
#include "tests/fixtures/media_readback.h"

namespace vexmora::test {
namespace {

using JoinedParts = ConversionTest;

void Mp4(TCustomFFmpeg& t) {
  t.SetVideoCodec("libx264");
  t.SetAudioCodec("aac");
}

void Avi(TCustomFFmpeg& t) {
  t.SetVideoCodec("mpeg4");
  t.SetAudioCodec("libmp3lame");
}

TEST_F(JoinedParts, EveryPartKeepsItsShapeInsideTheOutputsFrame) {
  using enum TDiscShape;
  struct TCase {
    const char* Name;
    const char* Extension;
    std::vector<TDiscShape> Parts;
    std::function<void(TCustomFFmpeg&)> Configure;  // after the inputs, as a profile's settings
    int Width, Height;                              // the output's frame
    AVRational SampleAspect;
  };
  const TCase cases[] = {
      {"the last input's frame, square pixels", "mp4", {Wide, Standard, Anamorphic}, Mp4, 720, 576, {1, 1}},
      {"a 4:3 frame", "avi", {Anamorphic, Wide, Standard}, Avi, 320, 240, {1, 1}},
      {"a frame size given", "mp4", {Standard, Anamorphic, Wide},
       [](TCustomFFmpeg& t) {
         Mp4(t);
         t.SetFrameSize("640x360");
       },
       640, 360, {1, 1}},
      {"through a filter graph", "mp4", {Wide, Standard, Anamorphic},
       [](TCustomFFmpeg& t) {
         Mp4(t);
         t.SetVideoFilters("hflip");  // the disc is the same either way round
       },
       720, 576, {1, 1}},
      {"an aspect given", "mp4", {Wide, Standard, Anamorphic},
       [](TCustomFFmpeg& t) {
         Mp4(t);
         t.SetAspectRatio("16:9");
       },
       720, 576, {64, 45}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> inputs;
    std::vector<double> middles;
    const char* names[] = {"wide.flv", "standard.flv", "anamorphic.flv"};
    for (const TDiscShape part : c.Parts) {
      inputs.push_back(WrittenOnce(Folder->Path(), names[static_cast<int>(part)], DiscParams(part)));
      middles.push_back(static_cast<double>(middles.size()) + 0.5);
    }
    const std::string output = Folder->File(std::string("shapes.") + c.Extension);
    const TConversion run = Convert(Task, inputs, output, c.Configure, true);
    ASSERT_FALSE(run.Fatal) << run.Message;
    ASSERT_TRUE(run.Finished) << run.Message;
    const TVideoShape shape = ReadVideoShape(output);
    EXPECT_EQ(shape.Width, c.Width);
    EXPECT_EQ(shape.Height, c.Height);
    EXPECT_EQ(av_cmp_q(shape.SampleAspect, c.SampleAspect), 0)
        << shape.SampleAspect.num << ":" << shape.SampleAspect.den;
    const std::vector<TDiscLayout> layouts = ReadDiscLayouts(output, middles);
    for (size_t part = 0; part < c.Parts.size(); ++part)
      EXPECT_EQ(FittedDiscProblem(layouts[part], ShownAspect(c.Parts[part])), "") << "part " << part;
  }
}

enum class TStreams { Both, PicturesOnly, SoundOnly };

// Two seconds of flashes and beeps (at 0.8 s and 1.8 s), or of one of them.
std::string FlashInput(const std::string& folder, TStreams streams) {
  const char* names[] = {"flashes_both.flv", "flashes_pictures.flv", "flashes_sound.flv"};
  return WrittenOnce(folder, names[static_cast<int>(streams)],
                     FlashParams(2, streams != TStreams::SoundOnly, streams != TStreams::PicturesOnly));
}

// How long a part lasts in a join: to the end of its longer stream.
double PartLength(const std::string& input) {
  const TMediaSummary summary = Summarize(input);
  double length = 0;
  if (summary.VideoFrames > 0) length = summary.VideoStart + summary.VideoFrames / 25.0;
  if (summary.AudioSamples > 0)
    length = std::max(length, summary.AudioStart + static_cast<double>(summary.AudioSamples) / summary.SampleRate);
  return length;
}

// Each mark is within 45 ms (about a picture) of an expected time, and each
// expected time has one.
void ExpectMarksAt(const std::vector<double>& marks, const std::vector<double>& expected, const char* what) {
  SCOPED_TRACE(what);
  ASSERT_EQ(marks.size(), expected.size()) << testing::PrintToString(marks);
  for (size_t i = 0; i < marks.size(); ++i) EXPECT_NEAR(marks[i], expected[i], 0.045);
}

TEST_F(JoinedParts, APartWithoutSoundIsSilentAndOneWithoutPicturesBlack) {
  using enum TStreams;
  struct TCase {
    const char* Name;
    const char* Extension;
    std::vector<TStreams> Parts;
    std::function<void(TCustomFFmpeg&)> Codecs;
  };
  const TCase cases[] = {
      {"mp4", "mp4", {Both, PicturesOnly, SoundOnly, Both}, Mp4},
      {"avi, starting without pictures", "avi", {SoundOnly, PicturesOnly, Both}, Avi},
      {"mp4, starting without sound", "mp4", {PicturesOnly, Both, SoundOnly}, Mp4},
      {"avi, starting without sound", "avi", {PicturesOnly, SoundOnly, Both}, Avi},
      {"mp4, encoders on workers", "mp4", {SoundOnly, Both, PicturesOnly},
       [](TCustomFFmpeg& t) {
         Mp4(t);
         t.GrantedCodecThreads = 2;
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each part's flashes and beeps play where its input has them, after
    // the parts before it.
    std::vector<std::string> inputs;
    std::vector<double> flashes, beeps, blackAt;
    double start = 0;
    for (const TStreams part : c.Parts) {
      const std::string input = FlashInput(Folder->Path(), part);
      inputs.push_back(input);
      const TSyncMarks own = ReadSyncMarks(input);
      for (const double at : own.Flashes) flashes.push_back(start + at);
      for (const double at : own.Beeps) beeps.push_back(start + at);
      if (part == SoundOnly) blackAt.push_back(start + 1.0);
      start += PartLength(input);
    }
    const std::string output = Folder->File(std::string("parts.") + c.Extension);
    const TConversion run = Convert(Task, inputs, output, c.Codecs, true);
    ASSERT_FALSE(run.Fatal) << run.Message;
    ASSERT_TRUE(run.Finished) << run.Message;

    // Sound and pictures both last as long as the parts together.
    const TMediaSummary summary = Summarize(output);
    EXPECT_NEAR(summary.Duration, start, 0.06);
    EXPECT_NEAR(summary.VideoStart + summary.VideoFrames / 25.0, start, 0.06);
    EXPECT_NEAR(summary.AudioStart + static_cast<double>(summary.AudioSamples) / summary.SampleRate, start, 0.06);
    // Nothing flashes or beeps in the parts without pictures or sound.
    const TSyncMarks marks = ReadSyncMarks(output);
    ExpectMarksAt(marks.Flashes, flashes, "flashes");
    ExpectMarksAt(marks.Beeps, beeps, "beeps");
    for (const double offset : SyncOffsets(marks)) EXPECT_NEAR(offset, 0.0, 0.045);
    // The part without pictures shows black (not a picture of zeros, which is green).
    for (const TDiscLayout& black : ReadDiscLayouts(output, blackAt)) {
      EXPECT_TRUE(black.Blank());
      EXPECT_NEAR(black.BorderLuma, 16, 2);
    }
  }
}

}  // namespace
}  // namespace vexmora::test
