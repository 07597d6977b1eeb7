#include "profiles/profile_options.h"

#include <gtest/gtest.h>

#include "profiles/profile_choices.h"
#include "tests/profiles/profile_test_support.h"

namespace vexmora::test {
namespace {

using Strings = std::vector<std::string>;

TEST(ParseProfileOptions, ReadsEveryField) {
  TProfileFields fields;
  fields.Channels = "1";
  fields.AudioBitRate = "96.5";
  const TOutputProfileOptions options = ParseProfileOptions(CellOf(fields));
  TOutputProfileOptions expected;
  expected.FileFormats = "mp4";
  expected.Formats = "MP4";
  expected.V_Encoder = "h264";
  expected.V_Resolution = "320*240";
  expected.V_FrameRate = "25";
  expected.V_BitRate = 800;
  expected.A_Encoder = "aac";
  expected.A_SampleRate = 44100;
  expected.A_Channel = 1;
  expected.A_BitRate = 96.5;
  EXPECT_EQ(options, expected);
}

TEST(ParseProfileOptions, FallsBackFieldByField) {
  TProfileFields fields;
  fields.Resolution = fields.FrameRate = "Original";
  fields.VideoBitRate = "fast";
  fields.SampleRate = "";
  fields.Channels = "two";
  fields.AudioBitRate = "much";
  TOutputProfileOptions options = ParseProfileOptions(CellOf(fields));
  EXPECT_EQ(options.V_Resolution, "");
  EXPECT_EQ(options.V_FrameRate, "");
  EXPECT_EQ(options.V_BitRate, 0);
  EXPECT_EQ(options.A_SampleRate, 44100);
  EXPECT_EQ(options.A_Channel, 2);
  EXPECT_EQ(options.A_BitRate, 64);

  // No "+": the audio bit rate is not found. No "@": no output type.
  std::string cell = CellOf(TProfileFields{});
  EXPECT_EQ(ParseProfileOptions(cell.substr(0, cell.find('+'))).A_BitRate, 64);
  std::string noAt = cell;
  noAt.erase(noAt.find('@'), 1);
  EXPECT_EQ(ParseProfileOptions(noAt).Formats, "");

  fields.Image = "1x";
  EXPECT_THROW(ParseProfileOptions(CellOf(fields)), ProfileFormatError);
}

// A constant quality sits in the video bit rate field as "q" and a number:
// a file written before it existed reads as it always did, and an older
// reader takes the new field for "no bit rate".
TEST(ParseProfileOptions, VideoBitRateFieldHoldsAQualityOrKilobits) {
  const struct {
    const char* Field;
    int32_t BitRate;
    int32_t Quality;
  } cases[] = {{"800", 800, -1}, {"q23", 0, 23}, {"q0", 0, 0},   {"q", 0, -1},
               {"q-1", 0, -1},   {"qx", 0, -1},  {"23q", 0, -1}, {"", 0, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Field);
    TProfileFields fields;
    fields.VideoBitRate = c.Field;
    const TOutputProfileOptions options = ParseProfileOptions(CellOf(fields));
    EXPECT_EQ(options.V_BitRate, c.BitRate);
    EXPECT_EQ(options.V_Quality, c.Quality);
    EXPECT_EQ(QualityOf(c.Field), c.Quality);
  }
  EXPECT_EQ(QualityText(28), "q28");
  TProfileFields fields;
  fields.VideoBitRate = "q23";
  fields.Lists = "Original&h264&Original&q18|q23|q28&44100&aac&1|2&128";
  EXPECT_EQ(ProfileStringProblem(ProfileStringOf(fields)), "");
}

TEST(ProfileCell, SplitsIntoItsParts) {
  const TProfileFields fields;
  const std::string profile = ProfileStringOf(fields);
  const TProfileCell cell = SplitProfileCell(MakeProfileCell("Group", "Key", profile));
  EXPECT_EQ(cell.Section, "Group");
  EXPECT_EQ(cell.Key, "Key");
  EXPECT_EQ(cell.ProfileString, profile);
  EXPECT_EQ(ProfileTitle(profile), "Test profile");
  EXPECT_EQ(ProfileCaption(profile), "mp4");
  EXPECT_EQ(ProfileImageIndex(profile), 1);
  EXPECT_EQ(SplitProfileCell("no separators").Section, "");
}

TEST(ProfileChoices, ListsFollowTheEditorRules) {
  TProfileFields fields;
  fields.Lists = "|Original||320*240|&h264||mpeg4|&Original|&|800&&mp3|&1|2&|96";
  const TProfileChoices choices = ParseProfileChoices(CellOf(fields));
  EXPECT_EQ(choices.Resolutions, (Strings{"Original", "320*240"}));
  EXPECT_EQ(choices.VideoEncoders, (Strings{"H264", "", "MPEG4"}));
  EXPECT_EQ(choices.FrameRates, (Strings{"Original"}));
  EXPECT_EQ(choices.VideoBitRates, (Strings{"", "800"}));
  EXPECT_EQ(choices.SampleRates, (Strings{""}));
  EXPECT_EQ(choices.AudioEncoders, (Strings{"MP3", ""}));
  EXPECT_EQ(choices.AudioBitRates, (Strings{"", "96"}));
  EXPECT_TRUE(choices.VideoEnabled());

  EXPECT_FALSE(ParseProfileChoices(CellOf(AudioOnlyFields("MP3", "mp3"))).VideoEnabled());
}

TEST(ProfileChoices, SelectionsAreReadAndReplacedKeepingTheRest) {
  TProfileFields fields;
  fields.Title = "C++ + more";  // a "+" in the title does not disturb
  const std::string cell = CellOf(fields);
  TProfileSelections selections = ParseProfileSelections(cell);
  EXPECT_EQ(selections,
            (TProfileSelections{"320*240", "h264", "25", "800", "44100", "aac", 2, "128"}));

  selections = {"Original", "MPEG4", "Original", "1000", "48000", "MP3", 1, "96"};
  fields.Resolution = fields.FrameRate = "";
  fields.VideoEncoder = "mpeg4";
  fields.VideoBitRate = "1000";
  fields.SampleRate = "48000";
  fields.AudioEncoder = "mp3";
  fields.Channels = "1";
  fields.AudioBitRate = "96";
  EXPECT_EQ(ReplaceProfileSelections(cell, selections), ProfileStringOf(fields));
}

TEST(ProfileChoices, ValidationOfResolutionAndFrameRate) {
  struct TCase {
    const char* Resolution;
    const char* FrameRate;
    TSelectionProblem Problem;
  };
  const TCase cases[] = {
      {"Original", "Original", TSelectionProblem::None},
      {"640*480", "29.97", TSelectionProblem::None},
      {"640x480", "25", TSelectionProblem::Resolution},
      {"640*abc", "25", TSelectionProblem::Resolution},
      {"", "25", TSelectionProblem::Resolution},
      {"640*480", "0", TSelectionProblem::FrameRate},
      {"640*480", "-5", TSelectionProblem::FrameRate},
      {"640*480", "fast", TSelectionProblem::FrameRate},
  };
  for (const TCase& c : cases) {
    TProfileSelections boxes;
    boxes.Resolution = c.Resolution;
    boxes.FrameRate = c.FrameRate;
    EXPECT_EQ(ValidateProfileSelections(boxes, true), c.Problem)
        << c.Resolution << " " << c.FrameRate;
    EXPECT_EQ(ValidateProfileSelections(boxes, false), TSelectionProblem::None);
  }
}

}  // namespace
}  // namespace vexmora::test
