// Profiles of every group write one file inside the output folder: their
// container and output type can neither name another file nor a muxer that
// writes files of its own.
#include "profiles/output_type_check.h"

#include <gtest/gtest.h>

#include <string>

#include "profiles/language_texts.h"
#include "profiles/output_composition.h"
#include "profiles/profile_store.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/profiles/profile_test_support.h"

namespace vexmora::test {
namespace {

TEST(ProfileOutputCheck, OnlyPlainNamesOfMuxersThatWriteOneFilePass) {
  struct TCase {
    const char* Container;
    std::string Type;
    const char* Problem;  // a part of the text; null when sound
  } cases[] = {
      {"mp4", "MP4", nullptr},
      {"", "MP3", nullptr},  // the extension names the muxer
      {"ipod", "M4A", nullptr},
      {"psp", "psp", nullptr},
      {"dvd", "dvd", nullptr},
      {"a container name too long", "AVI", nullptr},  // ignored: the extension decides
      {"tee", "mp4|holiday.mkv", "output type \"mp4|holiday.mkv\" holds"},
      {"tee", "MP4", "container \"tee\" does not write one file"},
      {"segment", "MP4", "container \"segment\" does not write one file"},
      {"HLS", "MP4", "container \"hls\" does not write one file"},
      {"", "m3u8", "container \"hls\" does not write one file"},
      {"null", "MP4", "does not write one file"},
      {"mp4", "MP4\nx", "output type \"MP4\nx\" holds"},
      {"mp4", "mp4/../../outside", "holds \"|\", a path separator"},
      {"mp4", "mp4\\x", "holds \"|\", a path separator"},
      {"mp4\t", "MP4", "container \"mp4\t\" holds"},
      {"no such muxer", "MP4", nullptr},  // the conversion itself fails
  };
  for (const TCase& test : cases) {
    const std::string problem = ProfileOutputProblem(test.Container, test.Type);
    if (test.Problem == nullptr)
      EXPECT_EQ(problem, "") << test.Container << " / " << test.Type;
    else
      EXPECT_NE(problem.find(test.Problem), std::string::npos)
          << test.Container << " / " << test.Type << ": " << problem;
  }
}

TEST(ProfileOutputCheck, AProfileOfAnyGroupThatWouldWriteElsewhereIsLeftOutAndNeverComposed) {
  TTempDir dir;
  TProfileFields good;
  good.Title = "Good";
  const TProfileFields tee = TeeIntoASecondFile();
  const TProfileFields newline = LineBreakInTheOutputType();
  const std::string user = LanguageTexts().Main.Userdefined;
  WriteTextFile(dir.File("VXMRA.qzt"), "[Devices]\nii=1\n" + ProfileLine(tee) + ProfileLine(good) + "[" + user +
                                           "]\nii=21\n" + ProfileLine(newline));
  TProfileStore store;
  ASSERT_NO_THROW(store.Load(dir.File("VXMRA.qzt")));
  ASSERT_EQ(store.LoadedProfiles().size(), 1u);
  EXPECT_EQ(store.LoadedProfiles()[0].Title, "Good");
  ASSERT_EQ(store.Warnings().size(), 2u);
  EXPECT_EQ(store.Warnings()[0].rfind("The profile \"Holiday\" of \"Devices\" was left out: the output type", 0), 0u)
      << store.Warnings()[0];
  EXPECT_NE(store.Warnings()[1].find("\"Newline\""), std::string::npos) << store.Warnings()[1];

  // A table cell that holds one anyway is never turned into output options.
  for (const TProfileFields& bad : {tee, newline}) {
    TOutFileSet entry = NewOutFileSet("/in/clip.flv", 0, 0);
    EXPECT_THROW(ComposeOutputOptions(entry, CellOf(bad), ClipStateOf(entry), {dir.Path(), nullptr}),
                 ProfileFormatError)
        << bad.Title;
  }
}

TEST(ProfileOutputCheck, EveryDeliveredProfileIsSound) {
  TProfileStore store;
  store.Load(VEXMORA_TEST_PROFILE_FILE);
  EXPECT_TRUE(store.Warnings().empty()) << store.Warnings().front();
  EXPECT_GT(store.LoadedProfiles().size(), 30u);
}

}  // namespace
}  // namespace vexmora::test
