/*
 * Checks opening, reading and writing media files under names with non-ASCII letters, given either
 * as plain UTF-8 or in the older prefixed URL form. The lowest level is tested first with single
 * calls on a TUnicodeContext, then whole FLV files are copied by Remux and counted again by
 * CountPackets. The last tests cover opens that must fail, with the text made from their error
 * code, and links that must still work.
 */
#include "medialib/unicode_io.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include "medialib/ffmpeg.h"
#include "medialib/error_texts.h"
#include "tests/fixtures/deadlock_watchdog.h"
#include "tests/fixtures/flv_fixtures.h"
#include "tests/fixtures/temp_dir.h"
#include "medialib/av_owners.h"

namespace vexmora {
namespace {

std::string AsUnicodeURL(const std::string& name) { return UnicodeURLPrefix + name; }

TEST(UnicodeNames, NamesPassAsUTF8AndOldURLsAreUnderstood) {
  EXPECT_EQ(NameToURL("/home/ann/Видео/клип 视频.flv"), "/home/ann/Видео/клип 视频.flv");
  EXPECT_EQ(NameToURL("http://127.0.0.1/a.flv"), "http://127.0.0.1/a.flv");
  EXPECT_EQ(URLToName("unicode:utf8:/tmp/клип.flv"), "/tmp/клип.flv");
  EXPECT_EQ(URLToName("unicode:utf8:C:\\a.flv"), "C:\\a.flv");  // the drive's colon stays
  EXPECT_EQ(URLToName("unicode:utf8:"), "unicode:utf8:");       // too short to carry a name
  EXPECT_EQ(URLToName("/tmp/a.flv"), "/tmp/a.flv");
}

TEST(UnicodeFileOperations, OpenReadSeekAndWrite) {
  test::TTempDir folder;
  const std::string url = AsUnicodeURL(folder.File("данные.bin"));
  TUnicodeContext context;
  EXPECT_EQ(UnicodeOpen(context, url, 0), -2);  // missing file, reading

  // Opening for writing creates the file that was missing a moment ago. The same context is used
  // again after each close.
  ASSERT_EQ(UnicodeOpen(context, url, UnicodeWriteOnly), 0);
  const uint8_t bytes[] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(UnicodeWrite(context, bytes, 6), 6);
  UnicodeClose(context);

  ASSERT_EQ(UnicodeOpen(context, url, 0), 0);
  uint8_t buffer[6] = {};
  EXPECT_EQ(UnicodeRead(context, buffer, 2), 2);
  // The position stays at 2, which the next read proves by returning the third byte, 3.
  EXPECT_EQ(UnicodeSeek(context, 0, UnicodeSeekSize), 6);  // the size, without moving
  EXPECT_EQ(UnicodeRead(context, buffer, 1), 1);
  EXPECT_EQ(buffer[0], 3);
  // One byte before the end of 6 bytes is position 5, so the read of 6 that follows gets one byte,
  // and the one after it gets 0, meaning the end of the file.
  EXPECT_EQ(UnicodeSeek(context, -1, SEEK_END), 5);
  EXPECT_EQ(UnicodeRead(context, buffer, 6), 1);
  EXPECT_EQ(buffer[0], 6);
  EXPECT_EQ(UnicodeRead(context, buffer, 6), 0);
  EXPECT_EQ(UnicodeWrite(context, bytes, 1), -1);  // opened for reading only
  UnicodeClose(context);
}

// Copies every packet of `inputURL` into a new FLV at `outputURL`; returns the
// number of packets written.
int Remux(const std::string& inputURL, const std::string& outputURL) {
  AVFormatContext* input = nullptr;
  EXPECT_EQ(OpenInputFile(&input, inputURL, nullptr, nullptr), 0);
  if (input == nullptr) return -1;
  EXPECT_GE(avformat_find_stream_info(input, nullptr), 0);

  AVFormatContext* output = nullptr;
  EXPECT_GE(avformat_alloc_output_context2(&output, nullptr, "flv", nullptr), 0);
  // Output streams are created in the order of the input streams, so a packet's stream_index is
  // valid for both files.
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    AVStream* stream = avformat_new_stream(output, nullptr);
    avcodec_parameters_copy(stream->codecpar, input->streams[i]->codecpar);
    // Tags belong to a container format; zero lets the muxer choose its own instead of refusing
    // one carried over from the input.
    stream->codecpar->codec_tag = 0;
  }
  EXPECT_EQ(OpenOutputFile(output, outputURL), 0);
  EXPECT_GE(avformat_write_header(output, nullptr), 0);
  int packets = 0;
  const TPacketPtr packet(av_packet_alloc());
  while (av_read_frame(input, packet.get()) >= 0) {
    // Packet times count in the time base of their stream, and the muxer may have chosen another
    // one in avformat_write_header. Unscaled times would play at the wrong speed.
    av_packet_rescale_ts(packet.get(), input->streams[packet->stream_index]->time_base,
                         output->streams[packet->stream_index]->time_base);
    // This call takes over the packet's data and leaves the packet blank, so the loop needs no
    // av_packet_unref.
    EXPECT_GE(av_interleaved_write_frame(output, packet.get()), 0);
    ++packets;
  }
  EXPECT_GE(av_write_trailer(output), 0);
  // The trailer is written through the output's IO context, so closing comes after it, and the
  // format context is freed last because closing still needs it.
  CloseOutputFile(output);
  avformat_free_context(output);
  CloseInputFile(&input);
  return packets;
}

// Opens by the plain name with FFmpeg's own file access, so the count does not rely on the IO code
// under test. Returns -1 if the file cannot be opened. On failure avformat_open_input has already
// freed the context, so ownership is taken after the check.
int CountPackets(const std::string& name) {
  AVFormatContext* input = nullptr;
  if (avformat_open_input(&input, name.c_str(), nullptr, nullptr) < 0) return -1;
  const TFormatInputPtr owned(input);
  int packets = 0;
  const TPacketPtr packet(av_packet_alloc());
  while (av_read_frame(input, packet.get()) >= 0) {
    ++packets;
    av_packet_unref(packet.get());
  }
  return packets;
}

TEST(UnicodeContainers, NonAsciiNamesReadAndWrittenThroughOwnIOContext) {
  test::TTempDir folder;
  const std::string source =
      test::WriteFlvFixture(test::TFlvFixture::Flv1Mp3, folder.Path());
  const std::string input = folder.File("входной клип 视频.flv");
  std::filesystem::rename(source, input);
  const std::string output = folder.File("résultat 出力.flv");

  const int written = Remux(AsUnicodeURL(input), AsUnicodeURL(output));
  // Without this lower bound the comparisons below would also hold for two empty files, or for -1
  // on both sides.
  EXPECT_GT(written, 50);
  EXPECT_EQ(CountPackets(output), written);
  EXPECT_EQ(CountPackets(input), written);
}

TEST(UnicodeContainers, MissingFileGivesTheNoSuchFileText) {
  const std::string name = "/tmp/vexmora-missing-Файл.flv";
  AVFormatContext* context = nullptr;
  const int result = OpenInputFile(&context, AsUnicodeURL(name), nullptr, nullptr);
  EXPECT_EQ(context, nullptr);
  EXPECT_EQ(OpenErrorText(result, URLToName(AsUnicodeURL(name))),
            name + ": no such file or directory");
}

// An input is opened so that a FIFO (which would wait for a writer), a
// device or a folder in its place holds nothing up: only regular files open,
// under a plain name, an old unicode name or a link.
TEST(InputFiles, AnythingButARegularFileIsRefusedAtOnce) {
  test::TTempDir folder;
  const std::string fifo = folder.File("pipe.flv");
  // Nobody writes to this FIFO, so an ordinary blocking open for reading would wait forever.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(folder.File("folder.flv"));
  // The check has to judge the target of a link, not the link: this one leads to the FIFO and is
  // refused, while the one to a real FLV further down opens.
  std::filesystem::create_symlink(fifo, folder.File("link.flv"));
  const test::TDeadlockWatchdog watchdog(std::chrono::seconds(60), "opening a FIFO");
  for (const std::string& url : {fifo, AsUnicodeURL(fifo), folder.File("folder.flv"), folder.File("link.flv"),
                                 std::string("/dev/zero")}) {
    AVFormatContext* context = nullptr;
    const int result = OpenInputFile(&context, url, nullptr, nullptr);
    EXPECT_EQ(result, NotRegularFileError) << url;
    EXPECT_EQ(context, nullptr) << url;
    EXPECT_EQ(OpenErrorText(result, URLToName(url)), URLToName(url) + ": not a regular file");
  }
  const std::string flv = test::WriteFlvFixture(test::TFlvFixture::Flv1Mp3, folder.Path());
  std::filesystem::create_symlink(flv, folder.File("good link.flv"));
  for (const std::string& url : {flv, folder.File("good link.flv")}) {
    AVFormatContext* context = nullptr;
    ASSERT_EQ(OpenInputFile(&context, url, nullptr, nullptr), 0) << url;
    EXPECT_GE(avformat_find_stream_info(context, nullptr), 0);
    // The size must be that of the target file, also when it was opened through the link.
    EXPECT_EQ(avio_size(context->pb), static_cast<int64_t>(std::filesystem::file_size(flv)));
    CloseInputFile(&context);
  }
}

}  // namespace
}  // namespace vexmora
