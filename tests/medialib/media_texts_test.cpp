/*
 * Checks the functions that turn media facts into text or numbers: sizes, durations, dates, stream
 * types, codecs and open errors. The longer tests run over tables of inputs and expected results
 * and print the input on failure, so a broken row can be found. The tests share no state; those
 * that need a file, a dictionary or codec parameters create their own.
 */
#include "platform/text_utils.h"
#include "medialib/durations.h"
#include "medialib/error_texts.h"
#include "medialib/file_size_and_dates.h"
#include "medialib/stream_descriptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "medialib/ffmpeg.h"
#include "medialib/unicode_io.h"
#include "tests/fixtures/temp_dir.h"
#include "medialib/av_owners.h"

namespace vexmora {
namespace {

// A boundary value still belongs to the smaller unit: 1024 stays in bytes, while 1025 / 1024 =
// 1.001 is shown as 1.00 KB. The last row is 5 GB plus half of 1073741824, hence 5.50 GB.
TEST(SizeToText, SwitchesUnitsAfterEachBoundary) {
  struct TCase {
    int64_t Bytes;
    const char* Text;
  } cases[] = {{0, "0 Byte"},
               {1024, "1024 Byte"},
               {1025, "1.00 KB"},
               {1536, "1.50 KB"},
               {1048576, "1024.00 KB"},
               {1048577, "1.00 MB"},
               {1073741824, "1024.00 MB"},
               {1073741825, "1.00 GB"},
               {5LL * 1073741824 + 536870912, "5.50 GB"}};
  for (const auto& c : cases) EXPECT_EQ(SizeToText(c.Bytes), c.Text) << c.Bytes;
}

// Input is in microseconds, and the fraction is cut, not rounded: 59999999 gives 59.999 seconds
// instead of carrying into the next minute. 3725500000 is 3725.5 seconds, that is 1 hour, 2
// minutes and 5.5 seconds. 99999 hours are still written out, 100001 are not.
TEST(DurationToText, HoursAreNotWrapped) {
  struct TCase {
    int64_t Microseconds;
    const char* Text;
  } cases[] = {{3725500000LL, "01:02:05.500"},
               {3723004000LL, "01:02:03.004"},
               {999, "00:00:00.000"},
               {59999999, "00:00:59.999"},
               {100LL * 3600 * 1000000, "100:00:00.000"},
               {99999LL * 3600 * 1000000, "99999:00:00.000"},
               {AV_NOPTS_VALUE, "N/A"},
               // What a header may claim beyond any file: no wrapped hours.
               {9200000000000LL * 1000000, "unknown"},
               {INT64_MAX, "unknown"},
               {100001LL * 3600 * 1000000, "unknown"}};
  for (const auto& c : cases) EXPECT_EQ(DurationToText(c.Microseconds), c.Text) << c.Microseconds;
}

// The result is 1000000 * den / num in whole microseconds: 1001 * 1000000 / 30000 = 33366.67, cut
// to 33366. A zero in either half gives no usable rate, so 1000000 / 25 = 40000 is returned.
TEST(FrameDuration, FallsBackTo25FramesPerSecond) {
  EXPECT_EQ(FrameDuration({25, 1}), 40000);
  EXPECT_EQ(FrameDuration({30000, 1001}), 33366);
  EXPECT_EQ(FrameDuration({0, 1}), 40000);
  EXPECT_EQ(FrameDuration({25, 0}), 40000);
}

// The first separator splits the text. The head is returned, and the string passed in becomes the
// rest if KeepRest is true or stays as it was if false. Without a separator the whole text is the
// head and the rest is empty.
TEST(SplitAtSeparator, HeadAndRest) {
  struct TCase {
    const char* Text;
    bool KeepRest;
    const char* Head;
    const char* Rest;
  } cases[] = {{"a=b=c", true, "a", "b=c"},  {"a=b=c", false, "a", "a=b=c"},
               {"abc", true, "abc", ""},     {"abc", false, "abc", "abc"},
               {"=x", true, "", "x"},        {"x=", true, "x", ""}};
  for (const auto& c : cases) {
    std::string text = c.Text;
    EXPECT_EQ(SplitAtSeparator(text, "=", c.KeepRest), c.Head) << c.Text;
    EXPECT_EQ(text, c.Rest) << c.Text;
  }
}

TEST(MediaTypeName, KnownAndUnknownTypes) {
  EXPECT_EQ(MediaTypeName(AVMEDIA_TYPE_VIDEO), "Video");
  EXPECT_EQ(MediaTypeName(AVMEDIA_TYPE_AUDIO), "Audio");
  EXPECT_EQ(MediaTypeName(AVMEDIA_TYPE_DATA), "Data");
  EXPECT_EQ(MediaTypeName(AVMEDIA_TYPE_SUBTITLE), "Subtitle");
  EXPECT_EQ(MediaTypeName(AVMEDIA_TYPE_ATTACHMENT), "Attachment");
  EXPECT_EQ(MediaTypeName(AVMEDIA_TYPE_UNKNOWN), "Unknown");
  EXPECT_EQ(MediaTypeName(17), "Unknown");
}

TEST(OpenErrorText, MissingFileOpenedByTheLibrary) {
  const std::string name = "/nonexistent-folder/clip.flv";
  AVFormatContext* context = nullptr;
  const int result = OpenInputFile(&context, name, nullptr, nullptr);
  ASSERT_LT(result, 0);
  EXPECT_EQ(context, nullptr);
  EXPECT_EQ(OpenErrorText(result, name), name + ": no such file or directory");
}

TEST(OpenErrorText, EveryCodeOfTheTable) {
  struct TCase {
    int Code;
    std::string Text;
  } cases[] = {
      {AVERROR_DEMUXER_NOT_FOUND, "f: Unknown format"},
      {AVERROR(EDOM),
       "f: Incorrect image filename syntax.\r\nUse '%d' to specify the image number:\r\n"
       "  for img1.jpg, img2.jpg, ..., use 'img%d.jpg';\r\n"
       "  for img001.jpg, img002.jpg, ..., use 'img%03d.jpg'."},
      {AVERROR_INVALIDDATA, "f: Error while parsing header"},
      {AVERROR(ENOMEM), "f: memory allocation error occurred"},
      {AVERROR(EIO),
       "f: I/O error occurred\r\nUsually that means that input file is truncated and/or "
       "corrupted."},
      {AVERROR(ENOENT), "f: no such file or directory"},
      {AVERROR(EPERM), "f: Error while opening file"},
  };
  for (const auto& c : cases) EXPECT_EQ(OpenErrorText(c.Code, "f"), c.Text) << c.Code;
  // A percent sign in the name must come out unchanged; with the name used as a format string, %s
  // would read an argument that was not passed.
  EXPECT_EQ(OpenErrorText(AVERROR(ENOENT), "100%s.flv"), "100%s.flv: no such file or directory");
}

TEST(DateTime, DaysSince1899AndPatterns) {
  // Dates count days from 30 December 1899, so 25569 is 1 January 1970, and the fraction is the
  // time of day: .75 is 18:00. In the patterns n stands for minutes, and single letters drop the
  // leading zero.
  EXPECT_EQ(DateTimeToText(25569.0, "yyyy-mm-dd hh:nn:ss"), "1970-01-01 00:00:00");
  EXPECT_EQ(DateTimeToText(45000.75, "yyyy-mm-dd hh:nn:ss"), "2023-03-15 18:00:00");
  EXPECT_EQ(DateTimeToText(45000.75 + 0.5 / 86400, "d.m.yy h:n:s.zzz"), "15.3.23 18:0:0.500");
  // 86400 seconds are one day past the epoch, 25569 + 1 = 25570, once the local offset, itself a
  // fraction of a day, is taken off.
  EXPECT_DOUBLE_EQ(FileTimeToDateTime(86400) - LocalTimeOffset(), 25570.0);
  EXPECT_LE(std::abs(LocalTimeOffset()), 14.0 / 24.0);
}

TEST(GetFileSize, ExistingAndMissingFiles) {
  test::TTempDir folder;
  // The temporary stream is flushed and closed at the end of this statement, before the size is
  // read.
  std::ofstream(folder.File("five.bin")) << "12345";
  EXPECT_EQ(GetFileSize(folder.File("five.bin")), 5);
  EXPECT_EQ(GetFileSize(folder.File("missing.bin")), -1);
}

TEST(GetMetadataValue, StoredValueOrDefault) {
  TDictionary metadata;
  av_dict_set(metadata.Address(), "title", "Clip", 0);
  EXPECT_EQ(GetMetadataValue(metadata.get(), "title", "N/A"), "Clip");
  EXPECT_EQ(GetMetadataValue(metadata.get(), "name", "N/A"), "N/A");
  EXPECT_EQ(GetMetadataValue(nullptr, "title", ""), "");
}

TEST(CodecDescription, NameLongNameOrTag) {
  const TCodecParametersPtr owned(avcodec_parameters_alloc());
  AVCodecParameters* parameters = owned.get();
  ASSERT_NE(parameters, nullptr);
  parameters->codec_id = AV_CODEC_ID_FLV1;
  EXPECT_EQ(CodecDescription(parameters), "flv(FLV / Sorenson Spark / Sorenson H.263 (Flash Video))");
  parameters->codec_id = AV_CODEC_ID_MPEG2TS;
  EXPECT_EQ(CodecDescription(parameters), "mpeg2ts");
  parameters->codec_id = AV_CODEC_ID_NONE;
  // MKTAG puts its first character in the lowest byte, so 'a' (0x61) ends the number 0x64636261.
  parameters->codec_tag = MKTAG('a', 'b', 'c', 'd');
  EXPECT_EQ(CodecDescription(parameters), "abcd / 0x64636261");
  parameters->codec_tag = 0x0001;
  EXPECT_EQ(CodecDescription(parameters), "0x0001");

  const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MP3);
  ASSERT_NE(encoder, nullptr);
  AVCodecContext* context = avcodec_alloc_context3(encoder);
  ASSERT_NE(context, nullptr);
  // rfind from position 0 can match at the start alone. The prefix comes from the encoder found,
  // as FFmpeg builds differ in their MP3 encoder.
  EXPECT_EQ(CodecDescription(context).rfind(std::string(encoder->name) + "(", 0), 0u);
  avcodec_free_context(&context);
}

}  // namespace
}  // namespace vexmora
