// The delivered profile file: its layout, and that every profile composes
// into options whose encoders and container this build provides.

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <filesystem>
#include <set>
#include <string>

#include "platform/ini_file.h"
#include "platform/text_utils.h"
#include "profiles/language_texts.h"
#include "profiles/output_composition.h"
#include "profiles/profile_choices.h"
#include "profiles/profile_options.h"
#include "profiles/profile_store.h"
#include "profiles/stream_copy_fit.h"
#include "tests/fixtures/flv_fixtures.h"
#include "tests/fixtures/profile_conversion.h"
#include "tests/fixtures/temp_dir.h"
#include "medialib/av_owners.h"

namespace vexmora::test {
namespace {

// Addresses one profile as a cell of the store's table: the index of its group and its row within
// that group.
struct TProfileRef {
  int32_t Group;
  int32_t Row;
};

class DeliveredProfiles : public ::testing::Test {
 protected:
  // Each test gets a new fixture object, so the file is loaded afresh and no test sees another's
  // store.
  void SetUp() override { Store.Load(VEXMORA_TEST_PROFILE_FILE); }

  std::vector<TProfileRef> AllProfiles() const {
    std::vector<TProfileRef> refs;
    const auto& groups = Store.LoadedGroups();
    for (std::size_t g = 0; g < groups.size(); ++g)
      for (int32_t row = 0; row < groups[g].KeyCount - 1; ++row)
        refs.push_back({static_cast<int32_t>(g), row});
    return refs;
  }

  TProfileStore Store;
};

// The lookup gives null for an encoder that is not built into the library, so the answer depends
// on the FFmpeg in use.
bool HasEncoder(const std::string& name) {
  return avcodec_find_encoder_by_name(name.c_str()) != nullptr;
}

// AV_CODEC_ID_NONE is how a container says that it has no default codec for that kind of stream.
bool HasDefaultEncoder(AVCodecID id) {
  return id != AV_CODEC_ID_NONE && avcodec_find_encoder(id) != nullptr;
}

// The container and codecs the engine will use: a disc target or a DV
// target brings its own.
void ExpectConvertibleHere(const TOutputOptions& out) {
  const std::string target = out.TargetType == ttVCD    ? "vcd"
                             : out.TargetType == ttSVCD ? "svcd"
                             : out.TargetType == ttDVD  ? "dvd"
                                                        : "";
  // Order of choice: the disc target, then the named format, then a guess from the extension of
  // the final file name.
  const AVOutputFormat* format = !target.empty() ? av_guess_format(target.c_str(), nullptr, nullptr)
                                 : !out.FileFormat.empty()
                                     ? av_guess_format(out.FileFormat.c_str(), nullptr, nullptr)
                                     : av_guess_format(nullptr, out.FinalFileName.c_str(), nullptr);
  // Fatal because format is dereferenced below; it leaves only this helper, and the caller's loop
  // goes on to the next profile.
  ASSERT_NE(format, nullptr) << "container " << out.FileFormat << " / " << out.FinalFileName;

  // Disabled or copied video needs no encoder. A named encoder counts only without a disc target;
  // otherwise the container's default codec must have one.
  if (!out.DisableVideo && out.VideoCodec != StreamCopyWord) {
    if (!out.VideoCodec.empty() && target.empty())
      EXPECT_TRUE(HasEncoder(out.VideoCodec)) << "video encoder " << out.VideoCodec;
    else
      EXPECT_TRUE(HasDefaultEncoder(format->video_codec)) << "default video of " << format->name;
  }
  // Copied audio needs no encoder either, only a named container that the library knows.
  if (out.AudioCodec == StreamCopyWord)
    EXPECT_NE(av_guess_format(out.FileFormat.c_str(), nullptr, nullptr), nullptr);
  else if (!out.AudioCodec.empty() && target.empty())
    EXPECT_TRUE(HasEncoder(out.AudioCodec)) << "audio encoder " << out.AudioCodec;
  else
    EXPECT_TRUE(HasDefaultEncoder(format->audio_codec)) << "default audio of " << format->name;
}

TEST_F(DeliveredProfiles, HoldsEnoughGroupsAndEndsWithTheUserDefinedSection) {
  const auto& groups = Store.LoadedGroups();
  EXPECT_GE(groups.size(), 10u);
  EXPECT_GE(Store.LoadedProfiles().size(), 30u);
  // The icon key plus at least one profile.
  for (const auto& group : groups) EXPECT_GE(group.KeyCount, 2) << group.Caption;

  // The user-defined section is last, holds only its icon key and so is no group.
  const TIniFile file(VEXMORA_TEST_PROFILE_FILE);
  const auto sections = file.ReadSections();
  ASSERT_FALSE(sections.empty());
  EXPECT_EQ(sections.back(), TLanguageTexts{}.Main.Userdefined);
  EXPECT_EQ(file.ReadSection(sections.back()), (std::vector<std::string>{GroupImageKey}));
  // The icon key must come first in each section, as the profiles are the keys after it.
  for (const auto& section : sections) EXPECT_EQ(file.ReadSection(section).front(), GroupImageKey);
  EXPECT_EQ(groups.back().Caption, "Modern formats (constant quality)");
}

TEST_F(DeliveredProfiles, EveryProfileStringReadsBackAsWritten) {
  for (const TProfileRef& ref : AllProfiles()) {
    const std::string profile = SplitProfileCell(Store.Table().Cell(ref.Group, ref.Row)).ProfileString;
    // An empty text means that no problem was found; otherwise the message names the profile
    // string.
    EXPECT_EQ(ProfileStringProblem(profile), "") << profile;
  }
}

TEST_F(DeliveredProfiles, EveryProfileShowsItsOwnSelectionsInTheEditor) {
  for (const TProfileRef& ref : AllProfiles()) {
    const std::string cell = Store.Table().Cell(ref.Group, ref.Row);
    // Names the profile in failure messages by the text before the first '&'; without one, find
    // returns npos and the whole cell is shown.
    SCOPED_TRACE(cell.substr(0, cell.find('&')));
    const TProfileChoices choices = ParseProfileChoices(cell);
    const TProfileSelections selected = ParseProfileSelections(cell);
    // Tells whether the editor's list can show the profile's value, ignoring case. Without a list
    // the value must be empty as well. With one, an empty value passes only if the list opens with
    // "Original", the entry for a setting the profile leaves alone.
    auto offered = [](const std::vector<std::string>& items, const std::string& value) {
      if (items.empty()) return value.empty();
      for (const auto& item : items)
        if (item == value || LowerText(item) == LowerText(value)) return true;
      return value.empty() && !items.empty() && items.front() == "Original";
    };
    EXPECT_TRUE(offered(choices.Resolutions, selected.Resolution)) << selected.Resolution;
    EXPECT_TRUE(offered(choices.VideoEncoders, selected.VideoEncoder));
    EXPECT_TRUE(offered(choices.FrameRates, selected.FrameRate)) << selected.FrameRate;
    EXPECT_TRUE(offered(choices.VideoBitRates, selected.VideoBitRate));
    EXPECT_TRUE(offered(choices.SampleRates, selected.SampleRate));
    EXPECT_TRUE(offered(choices.AudioEncoders, selected.AudioEncoder));
    EXPECT_TRUE(offered(choices.AudioBitRates, selected.AudioBitRate));
    // The fields are positional, so their order matters. An empty resolution or frame rate is
    // passed as "Original"; the other values go in as they were read.
    EXPECT_EQ(
        ValidateProfileSelections(
            {selected.Resolution.empty() ? "Original" : selected.Resolution, selected.VideoEncoder,
             selected.FrameRate.empty() ? "Original" : selected.FrameRate, selected.VideoBitRate,
             selected.SampleRate, selected.AudioEncoder, selected.Channels, selected.AudioBitRate},
            choices.VideoEnabled()),
        TSelectionProblem::None);
  }
}

TEST_F(DeliveredProfiles, EveryProfileComposesWithEncodersOfThisBuild) {
  TTempDir dir;
  const std::string input = WriteFlvFixture(TFlvFixture::Flv1Mp3, dir.Path());
  const std::string outputFolder = dir.File("out");
  std::set<std::string> finalNames;

  for (const TProfileRef& ref : AllProfiles()) {
    const std::string cell = Store.Table().Cell(ref.Group, ref.Row);
    SCOPED_TRACE(SplitProfileCell(cell).Key);
    TOutFileSet entry = NewOutFileSet(input, ref.Group, ref.Row);
    // The callback reports names already given to earlier profiles. It captures the set by
    // reference, so it sees what each round adds, and composing has to pick another name when two
    // profiles would share one.
    const TComposedOutput composed = ComposeOutputOptions(
        entry, cell, ClipStateOf(entry),
        {outputFolder, [&](const std::string& name) { return finalNames.count(name) > 0; }});
    const TOutputOptions& out = composed.Options;
    // Added only after composing, when the entry holds its chosen name; the next profile then
    // finds it taken.
    finalNames.insert(entry.OutputFileName);

    EXPECT_EQ(out.FinalFileName, outputFolder + "/" + entry.OutputFileName);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // the working file lies in the output folder under a temporary name.
    EXPECT_EQ(out.FileName.rfind(outputFolder + "/.~temp", 0), 0u) << out.FileName;
    EXPECT_NE(out.AudioCodec, "libopencore_amrnb");
    ExpectConvertibleHere(out);
  }
  // A set drops duplicates, so equal sizes prove that no two profiles received the same output
  // name.
  EXPECT_EQ(finalNames.size(), AllProfiles().size());
}

// Every delivered profile converts a short FLV with the engine of this build,
// and the result reads back. A profile that keeps the streams gets an input
// whose codecs its container holds.
TEST_F(DeliveredProfiles, EveryProfileConvertsAShortFile) {
  TTempDir dir;
  TFlvParams params;
  // One second at a small size keeps the run short, since each profile does a full conversion.
  params.DurationSeconds = 1;
  params.Width = 160;
  params.Height = 120;
  // The order is a preference: the H.264 and AAC file is used only when the first one does not
  // fit.
  std::vector<std::pair<std::string, TInputCodecs>> inputs;
  inputs.emplace_back(WriteFlv(params, dir.File("short.flv")), TInputCodecs{AV_CODEC_ID_FLV1, AV_CODEC_ID_MP3});
  params.VideoCodec = TFlvVideoCodec::H264;
  params.AudioCodec = TFlvAudioCodec::Aac;
  inputs.emplace_back(WriteFlv(params, dir.File("short_h264.flv")), TInputCodecs{AV_CODEC_ID_H264, AV_CODEC_ID_AAC});
  for (const TProfileRef& ref : AllProfiles()) {
    const std::string cell = Store.Table().Cell(ref.Group, ref.Row);
    SCOPED_TRACE(SplitProfileCell(cell).Key);
    TOutFileSet entry = NewOutFileSet(inputs.front().first, ref.Group, ref.Row);
    // Composed only to learn whether the profile copies streams, and so which input suits it; the
    // conversion below starts again from the store.
    const TComposedOutput composed = ComposeOutputOptions(entry, cell, ClipStateOf(entry), {dir.File("plan"), nullptr});
    std::string input;
    for (const auto& [file, codecs] : inputs)
      if (input.empty() && StreamCopyProblem(composed.Options, codecs).empty()) input = file;
    // Ends the whole test, as a profile that fits neither input leaves nothing to convert.
    ASSERT_FALSE(input.empty());
    // Converts the chosen input, which may differ from the one the plan was composed with.
    const TProfileConversion run = ConvertWithProfile(Store, ref.Group, ref.Row, input, dir.File("out"));
    EXPECT_EQ(run.Failure, "");
    AVFormatContext* output = nullptr;
    ASSERT_EQ(avformat_open_input(&output, run.Output.c_str(), nullptr, nullptr), 0);
    // Taken over only after a successful open, because avformat_open_input frees the context
    // itself when it fails.
    const TFormatInputPtr owned(output);
    EXPECT_GE(avformat_find_stream_info(output, nullptr), 0);
    // Opening alone could succeed on a file with a header and no streams, so at least one is
    // required.
    EXPECT_GT(output->nb_streams, 0u);
  }
}

}  // namespace
}  // namespace vexmora::test
