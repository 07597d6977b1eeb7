/*
 * Checks the text that describes a media file, from single values up to the complete list of
 * lines. The formatter tests run tables of inputs and name the failing one, and the tag tests fill
 * a dictionary held by their fixture. The whole-file tests write a real transport stream, open it
 * and overwrite fields of the open container, so a test picks the value instead of relying on what
 * the demuxer found. They address lines by fixed index, so a line inserted in the output shifts
 * several expectations.
 */
#include "probe/file_info_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "medialib/loader.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/probe/probe_test_files.h"
#include "medialib/av_owners.h"

namespace vexmora {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

// The fraction is padded to six digits: 12000345 is 12 s and 345 us, hence .000345. For -21333 the
// whole seconds divide to 0, which carries no sign, so the minus must come from the value itself.
TEST(StartTimeText, WholeSecondsAndSixDigitsOfMicroseconds) {
  const struct {
    int64_t Microseconds;
    const char* Text;
  } cases[] = {{0, "0.000000"},
               {25000, "0.025000"},
               {12000345, "12.000345"},
               {3725500000, "3725.500000"},
               // Audio with encoder priming starts before zero; the sign stays in front.
               {-21333, "-0.021333"},
               {-1500000, "-1.500000"}};
  for (const auto& c : cases) EXPECT_EQ(StartTimeText(c.Microseconds), c.Text) << c.Microseconds;
}

// Milliseconds are cut, not rounded, so 999 us still reads .000. AV_NOPTS_VALUE is itself
// negative, and -1 shows that another negative value reads N/A too.
TEST(InfoDurationText, HoursMinutesSecondsMillisecondsOrNotAvailable) {
  const struct {
    int64_t Microseconds;
    const char* Text;
  } cases[] = {{3725500000, "01:02:05.500"},
               {2025000, "00:00:02.025"},
               {999, "00:00:00.000"},
               {90000000000, "25:00:00.000"},  // hours are not wrapped at a day
               {AV_NOPTS_VALUE, "N/A"},
               {-1, "N/A"}};
  for (const auto& c : cases) EXPECT_EQ(InfoDurationText(c.Microseconds), c.Text) << c.Microseconds;
}

// The form follows the value in hundredths: 30000 / 1001 gives 2997 and keeps its decimals, while
// 25.001 gives 2500 and prints whole. Thousands are shortened only when nothing is lost, so 44100
// stays in full.
TEST(RateText, TwoDecimalsWholeNumbersOrThousands) {
  const struct {
    double Value;
    const char* Unit;
    const char* Text;
  } cases[] = {{29.97, "fps", ", 29.97 fps"},
               {30000.0 / 1001, "fps", ", 29.97 fps"},
               {24000.0 / 1001, "tbr", ", 23.98 tbr"},
               {25, "tbr", ", 25 tbr"},
               {50, "tbc", ", 50 tbc"},
               {90000, "tbn", ", 90k tbn"},
               {1000, "tbn", ", 1k tbn"},
               {44100, "tbn", ", 44100 tbn"},
               {25.001, "fps", ", 25 fps"}};  // rounds to a whole number of hundredths
  for (const auto& c : cases) EXPECT_EQ(RateText(c.Value, c.Unit), c.Text) << c.Value;
}

// The lookup takes the whole key and its case into account: lower case, a shortened name or a
// trailing space makes the key come back unchanged.
TEST(ID3KeyName, TranslatesExactFrameNamesOnly) {
  const struct {
    const char* Key;
    const char* Name;
  } table[] = {{"TALB", "album"},      {"TAL", "album"},      {"TCOM", "composer"},
               {"TCON", "genre"},      {"TCO", "genre"},      {"TCOP", "copyright"},
               {"TDRL", "date"},       {"TENC", "encoder"},   {"TEN", "encoder"},
               {"TIT2", "title"},      {"TT2", "title"},      {"TLAN", "language"},
               {"TPE1", "artist"},     {"TP1", "artist"},     {"TPOS", "disc"},
               {"TPUB", "publisher"},  {"TRCK", "track"},     {"TRK", "track"},
               {"TSOA", "albumsort"},  {"TSOP", "authorsort"}, {"TSOT", "titlesort"},
               {"TYER", "year"},
               // Not in the table: shown as they are.
               {"tit2", "tit2"},       {"TIT", "TIT"},        {"TIT2 ", "TIT2 "},
               {"artist", "artist"},   {"", ""}};
  for (const auto& entry : table) EXPECT_EQ(ID3KeyName(entry.Key), entry.Name) << entry.Key;
}

class MetadataDumpTest : public ::testing::Test {
 protected:
  // av_dict_set needs the address because it may allocate the dictionary; with flags 0 it copies
  // both strings and replaces an entry of the same key.
  void Set(const char* key, const char* value) { av_dict_set(FMetadata.Address(), key, value, 0); }
  TDictionary FMetadata;
};

TEST_F(MetadataDumpTest, NothingWithoutTagsOrWithOnlyALanguage) {
  EXPECT_THAT(MetadataDump(FMetadata.get(), ""), ElementsAre());
  Set("language", "eng");
  EXPECT_THAT(MetadataDump(FMetadata.get(), "  "), ElementsAre());
}

TEST_F(MetadataDumpTest, OneLinePerTagInLibraryOrderWithoutTheLanguage) {
  Set("TIT2", "A Song");
  Set("language", "eng");
  Set("encoder", "Lavf");
  Set("a-rather-long-key-name", "v");
  // Keys are padded to 16 columns; the 22-character key overflows that width and is not cut. TIT2
  // shows that keys pass through the ID3 translation.
  EXPECT_THAT(MetadataDump(FMetadata.get(), "  "),
              ElementsAre("  Metadata:", "    title           : A Song", "    encoder         : Lavf",
                          "    a-rather-long-key-name: v"));
}

// The whole-file lines, on a real container whose values are set as needed.
class FileInfoLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TFFmpegLoader::Instance().Load(ProbeLibraries));
    const std::string path = test::WriteTransportStream(FDir.File("two_streams.ts"));
    AVFormatContext* container = nullptr;
    ASSERT_GE(avformat_open_input(&container, path.c_str(), nullptr, nullptr), 0);
    // Owned as soon as it is open, so a failing assertion below still releases it.
    FContainer.reset(container);
    ASSERT_GE(avformat_find_stream_info(container, nullptr), 0);
  }

  test::TTempDir FDir;
  TFormatInputPtr FContainer;
};

// A unit is left only above 1024 of it: 1025 / 1024 prints as 1.00 KB, but 1048576 is still
// 1024.00 KB.
TEST_F(FileInfoLinesTest, SizeTextChangesUnitAboveOneKilobyte) {
  const struct {
    int64_t Bytes;
    const char* Line;
  } cases[] = {{1024, "File Size: 1024 Byte"},
               {1025, "File Size: 1.00 KB"},
               {1048576, "File Size: 1024.00 KB"},
               {1048577, "File Size: 1.00 MB"},
               {1073741825, "File Size: 1.00 GB"},
               {-1, "File Size: N/A"}};
  for (const auto& c : cases) EXPECT_EQ(FileInfoLines(FContainer.get(), c.Bytes).at(3), c.Line);
}

TEST_F(FileInfoLinesTest, DurationStartTimeAndBitRateLines) {
  FContainer->duration = 3725500000;
  FContainer->start_time = 1500000;
  // 263999 / 1000 is cut to 263, not rounded to 264.
  FContainer->bit_rate = 263999;
  EXPECT_THAT(FileInfoLines(FContainer.get(), 0),
              ::testing::IsSupersetOf({"Duration: 01:02:05.500", "StartTime: 1.500000", "Bit Rate: 263 kb/s"}));

  FContainer->duration = AV_NOPTS_VALUE;
  FContainer->start_time = AV_NOPTS_VALUE;
  FContainer->bit_rate = 0;
  const auto lines = FileInfoLines(FContainer.get(), 0);
  EXPECT_THAT(lines, ::testing::IsSupersetOf({"Duration: N/A", "Bit Rate: N/A"}));
  // Unlike duration and bit rate, an unknown start drops its line. Only line starts are matched,
  // because stream lines carry their own StartTime further in.
  EXPECT_THAT(lines, Not(Contains(::testing::StartsWith("StartTime"))));
}

TEST_F(FileInfoLinesTest, ProgramWithItsMetadataThenItsStreams) {
  const auto lines = FileInfoLines(FContainer.get(), 0);
  // Guards the fixed indexes below; the exact count comes last, so a surplus line does not hide
  // other differences.
  ASSERT_GE(lines.size(), 13u);
  EXPECT_EQ(lines[1], "Format Name: mpegts");
  EXPECT_EQ(lines[7], "Program 1 FFmpeg@Service01");
  EXPECT_EQ(lines[8], "  Metadata:");
  EXPECT_EQ(lines[9], "    service_name    : Service01");
  EXPECT_EQ(lines[10], "    service_provider: FFmpeg");
  // Stream id in hex, the reduced time base, then the library's codec text.
  EXPECT_THAT(lines[11], ::testing::StartsWith("Stream #0[0x100], 1/90000: Video: mpeg2video"));
  EXPECT_THAT(lines[11], ::testing::EndsWith(
                             ", 25 fps, 25 tbr, 90k tbn, StartTime: 0.040000, Duration: 00:00:01.000"));
  // The audio stream's only tag is its language: shown in brackets, no dump.
  EXPECT_THAT(lines[12], ::testing::StartsWith("Stream #1[0x101](eng), 1/90000: Audio: mp2"));
  EXPECT_THAT(lines[12], Not(::testing::HasSubstr("tbn")));
  EXPECT_EQ(lines.size(), 13u);
}

}  // namespace
}  // namespace vexmora
