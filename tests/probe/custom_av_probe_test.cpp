/*
 * Checks what TCustomAVProbe reports about a container without decoding it: stream counts and
 * indexes, stream details, tags, the info text and the error messages. Tests load a generated file
 * or attach a container opened by the test itself, then compare the answers with values known from
 * how the file was made. Unknown numbers are reported as -1, and the reason for a failure is read
 * from LastErrMsg. The library loader is one instance for the whole process, so tests that change
 * it put it back.
 */
#include "probe/custom_av_probe.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <utility>
#include <vector>

#include "medialib/loader.h"
#include "tests/fixtures/flv_fixtures.h"
#include "tests/fixtures/flv_header_duration.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/probe/probe_test_files.h"
#include "medialib/av_owners.h"

namespace vexmora {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using test::TFlvFixture;

// A line break at the end of the text adds no empty last line, and an empty text gives no lines,
// so the line counts checked below are exact.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class CustomAVProbeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(TFFmpegLoader::Instance().Load(ProbeLibraries)); }

  // Asking twice for the same fixture gives the same path; the table of load failures relies on
  // this to build its expected message.
  std::string Fixture(TFlvFixture fixture) { return test::WriteFlvFixture(fixture, FDir.Path()); }

  test::TTempDir FDir;
  TCustomAVProbe FProbe;
};

TEST_F(CustomAVProbeTest, LoadedFileCountsItsStreamsByKind) {
  const struct {
    TFlvFixture Fixture;
    // Indexes depend on the order of streams in the file, so the sound comes first in one fixture
    // and second in another. -1 means there is no stream of that kind, since 0 is a valid index.
    int Audio, Video, FirstAudio, FirstVideo;
  } cases[] = {{TFlvFixture::Flv1Mp3, 1, 1, 0, 1},
               {TFlvFixture::H264Aac, 1, 1, 1, 0},
               {TFlvFixture::AudioOnlyMp3Mono22k, 1, 0, 0, -1},
               {TFlvFixture::VideoOnly, 0, 1, -1, 0}};
  for (const auto& c : cases) {
    const std::string path = Fixture(c.Fixture);
    ASSERT_TRUE(FProbe.LoadFile(path)) << FProbe.LastErrMsg();
    SCOPED_TRACE(path);
    EXPECT_EQ(FProbe.StreamCount(), c.Audio + c.Video);
    EXPECT_EQ(FProbe.ProgramCount(), 0);
    EXPECT_EQ(FProbe.AudioStreamCount(), c.Audio);
    EXPECT_EQ(FProbe.VideoStreamCount(), c.Video);
    EXPECT_EQ(FProbe.SubtitleStreamCount(), 0);
    EXPECT_EQ(FProbe.FirstAudioStreamIndex(), c.FirstAudio);
    EXPECT_EQ(FProbe.FirstVideoStreamIndex(), c.FirstVideo);
    EXPECT_EQ(FProbe.FirstSubtitleStreamIndex(), -1);
    EXPECT_EQ(FProbe.FileSize(), static_cast<int64_t>(std::filesystem::file_size(path)));
    EXPECT_EQ(FProbe.GetFileName(), path);
    EXPECT_EQ(FProbe.GetFormatName(), "flv");
  }
}

TEST_F(CustomAVProbeTest, UnicodeAddressOpensTheNamedFile) {
  const std::string path = test::WriteFlv(test::TFlvParams{}, FDir.File("grüße ☃.flv"));
  // The prefix only marks the encoding of the address. It has to be gone from the file name and
  // from the info text, which show the plain path.
  ASSERT_TRUE(FProbe.LoadFile("unicode:utf8:" + path)) << FProbe.LastErrMsg();
  EXPECT_EQ(FProbe.GetFileName(), path);
  EXPECT_EQ(FProbe.FileSize(), static_cast<int64_t>(std::filesystem::file_size(path)));
  EXPECT_EQ(Lines(FProbe.GetFileInfoText()).at(0), "File Name: " + path);
  EXPECT_EQ(FProbe.StreamCount(), 2);
}

// A closed probe answers -1 for counts and size, which keeps "nothing loaded" apart from a file
// that has no such stream. The forced format goes as well, so it cannot affect the next load.
TEST_F(CustomAVProbeTest, CloseFileForgetsEverything) {
  ASSERT_TRUE(FProbe.LoadFile(Fixture(TFlvFixture::Flv1Mp3), "flv"));
  EXPECT_EQ(FProbe.ForceFormat(), "flv");
  FProbe.CloseFile();
  EXPECT_EQ(FProbe.FileHandle(), nullptr);
  EXPECT_EQ(FProbe.ForceFormat(), "");
  EXPECT_EQ(FProbe.FileSize(), -1);
  EXPECT_EQ(FProbe.StreamCount(), -1);
  EXPECT_EQ(FProbe.AudioStreamCount(), -1);
  EXPECT_EQ(FProbe.FirstVideoStreamIndex(), -1);
  EXPECT_EQ(FProbe.GetFileInfoText(), "");
  EXPECT_EQ(FProbe.LastErrMsg(), "file not loaded.");
}

TEST_F(CustomAVProbeTest, LoadFailuresLeaveTheProbeClosedWithTheReason) {
  const std::string missing = FDir.File("missing.flv");
  const struct {
    std::string Name, Format, Message;
  } cases[] = {{missing, "", missing + ": no such file or directory"},
               {Fixture(TFlvFixture::Flv1Mp3), "no-such-format", "Unknown input format: no-such-format"},
               {Fixture(TFlvFixture::RandomBytes), "", Fixture(TFlvFixture::RandomBytes) + ": Error while parsing header"}};
  for (const auto& c : cases) {
    // A good file is loaded before each failure, so the null handle afterwards shows that a failed
    // load also drops the file that was open.
    ASSERT_TRUE(FProbe.LoadFile(Fixture(TFlvFixture::VideoOnly)));
    EXPECT_FALSE(FProbe.LoadFile(c.Name, c.Format));
    EXPECT_EQ(FProbe.LastErrMsg(), c.Message);
    EXPECT_EQ(FProbe.FileHandle(), nullptr);
    EXPECT_EQ(FProbe.StreamCount(), -1);
  }
}

// Removes one library at a time, so each message can be traced to the one that is missing. A
// missing library raises an exception, unlike a bad file, for which LoadFile returns false.
TEST_F(CustomAVProbeTest, MissingLibrariesRaiseFromLoadFileAndSetFileHandle) {
  const std::string path = Fixture(TFlvFixture::VideoOnly);
  TFFmpegLoader& loader = TFFmpegLoader::Instance();
  const struct {
    TLibrary Library;
    const char* Text;
  } cases[] = {{avCodec, "LibAVCodec not loaded."},
               {avFormat, "LibAVFormat not loaded."},
               {avUtil, "LibAVUtil not loaded."},
               {swScale, "LibSwScale not loaded."}};
  for (const auto& c : cases) {
    loader.Unload(c.Library);
    try {
      FProbe.LoadFile(path);
      ADD_FAILURE() << "LoadFile did not raise for " << c.Text;
    } catch (const AVProbeException& error) {
      EXPECT_STREQ(error.what(), c.Text);
    }
    // Even a null handle raises, so the libraries are checked whatever the argument is.
    EXPECT_THROW(FProbe.SetFileHandle(nullptr), AVProbeException);
    EXPECT_FALSE(FProbe.AVLibLoaded());
    // Put back before the next round; otherwise two libraries would be missing and the message
    // could name the wrong one.
    ASSERT_TRUE(loader.Load(c.Library));
  }
  EXPECT_TRUE(FProbe.AVLibLoaded());
  EXPECT_TRUE(FProbe.LoadFile(path));
}

TEST_F(CustomAVProbeTest, LoadAVLibCopiesTheLoaderFailure) {
  TFFmpegLoader& loader = TFFmpegLoader::Instance();
  FProbe.UnloadAVLib();
  EXPECT_FALSE(FProbe.AVLibLoaded());
  // A name that cannot be found makes the loader fail, and the probe has to pass on the loader's
  // text, including the library's name.
  loader.SetLibraryName(swScale, "libvexmora-missing.so.1");
  EXPECT_FALSE(FProbe.LoadAVLib(""));
  EXPECT_THAT(FProbe.LastErrMsg(), StartsWith("Load library libvexmora-missing.so.1 error: "));
  // The loader is shared, so the false name must not remain for the tests that follow.
  loader.SetLibraryName(swScale, "");
  EXPECT_TRUE(FProbe.LoadAVLib(""));
  EXPECT_TRUE(FProbe.AVLibLoaded());
}

TEST_F(CustomAVProbeTest, AttachedContainerIsDescribedButNotClosed) {
  const std::string path = Fixture(TFlvFixture::H264Aac);
  AVFormatContext* container = nullptr;
  ASSERT_GE(avformat_open_input(&container, path.c_str(), nullptr, nullptr), 0);
  // The container is closed by this owner at the end of the test, and by nothing else.
  const TFormatInputPtr owned(container);
  ASSERT_GE(avformat_find_stream_info(container, nullptr), 0);
  {
    TCustomAVProbe attached;
    attached.SetFileHandle(container);
    EXPECT_EQ(attached.FileHandle(), container);
    EXPECT_EQ(attached.StreamCount(), 2);
    EXPECT_EQ(attached.FirstVideoStreamIndex(), 0);
    EXPECT_EQ(attached.FileSize(), static_cast<int64_t>(std::filesystem::file_size(path)));
    EXPECT_EQ(Lines(attached.GetFileInfoText()).at(1), "Format Name: flv");
    attached.CloseFile();
    EXPECT_EQ(attached.FileHandle(), nullptr);
  }
  // Still ours and still usable.
  const TPacketPtr packet(av_packet_alloc());
  EXPECT_GE(av_read_frame(container, packet.get()), 0);
}

TEST_F(CustomAVProbeTest, StreamInfoOfEachKind) {
  // This transport stream has its video at #0 and its sound at #1, and only the sound carries a
  // language tag.
  ASSERT_TRUE(FProbe.LoadFile(test::WriteTransportStream(FDir.File("two_streams.ts"))));
  const TVideoStreamInfo video = FProbe.GetFirstVideoStreamInfo();
  EXPECT_THAT(video.CodecName, StartsWith("mpeg2video(MPEG-2 video)"));
  EXPECT_EQ(video.Language, "");
  EXPECT_EQ(video.Width, 160);
  EXPECT_EQ(video.Height, 120);
  EXPECT_FLOAT_EQ(video.AspectRatio, 160.0f / 120.0f);
  EXPECT_EQ(video.PixFmt, AV_PIX_FMT_YUV420P);
  EXPECT_EQ(video.FrameRate.num, 25);
  EXPECT_EQ(video.FrameRate.den, 1);
  EXPECT_EQ(video.StartTime, 3600);  // 90 kHz units
  // Scaled values are in microseconds: 3600 / 90000 s is 0.04 s, or 40000. In the same way, a
  // duration of 90000 units is 1 s, or 1000000.
  EXPECT_EQ(video.StartTimeScaled, 40000);
  EXPECT_EQ(video.Duration, 90000);
  EXPECT_EQ(video.DurationScaled, 1000000);

  const TAudioStreamInfo audio = FProbe.GetAudioStreamInfo(1);
  EXPECT_EQ(audio.Language, "eng");
  EXPECT_THAT(audio.CodecName, StartsWith("mp2"));
  EXPECT_EQ(audio.Channels, 2);
  EXPECT_EQ(audio.SampleRate, 48000);
  EXPECT_EQ(audio.BitRate, 128000);
  EXPECT_EQ(audio.SampleFormat, AV_SAMPLE_FMT_FLTP);
}

TEST_F(CustomAVProbeTest, FailedStreamInfoRequestsReportWhyAndReturnUnknownValues) {
  const std::string audioOnly = Fixture(TFlvFixture::AudioOnlyMp3Mono22k);
  // What a failed request returns: empty texts and -1 for numbers, including both halves of the
  // frame rate, so no field can pass for a real value.
  const auto expectFailedVideo = [](const TVideoStreamInfo& info) {
    EXPECT_EQ(info.CodecName, "");
    EXPECT_EQ(info.Language, "");
    EXPECT_EQ(info.StartTime, -1);
    EXPECT_EQ(info.DurationScaled, -1);
    EXPECT_EQ(info.Width, -1);
    EXPECT_EQ(info.Height, -1);
    EXPECT_EQ(info.BitRate, -1);
    EXPECT_FLOAT_EQ(info.AspectRatio, -1.0f);
    EXPECT_EQ(info.FrameRate.num, -1);
    EXPECT_EQ(info.FrameRate.den, -1);
  };

  // The same empty answer comes for four different reasons, told apart only by the message: no
  // file, no video at all, a stream of another kind, and an index past the end. The sound-only
  // file has just stream #0, so #1 is already invalid.
  expectFailedVideo(FProbe.GetFirstVideoStreamInfo());
  EXPECT_EQ(FProbe.LastErrMsg(), "file not loaded.");

  ASSERT_TRUE(FProbe.LoadFile(audioOnly));
  EXPECT_EQ(FProbe.FirstVideoStreamIndex(), -1);
  expectFailedVideo(FProbe.GetFirstVideoStreamInfo());
  EXPECT_EQ(FProbe.LastErrMsg(), "no video stream.");
  expectFailedVideo(FProbe.GetVideoStreamInfo(0));
  EXPECT_EQ(FProbe.LastErrMsg(), "stream #0 is not video stream.");
  expectFailedVideo(FProbe.GetVideoStreamInfo(1));
  EXPECT_EQ(FProbe.LastErrMsg(), "stream index #1 is invalid.");

  EXPECT_EQ(FProbe.GetFirstSubtitleStreamInfo().CodecName, "");
  EXPECT_EQ(FProbe.LastErrMsg(), "no subtitle stream.");

  // The failed requests before this leave the file loaded, and its sound can still be described.
  const TAudioStreamInfo audio = FProbe.GetFirstAudioStreamInfo();
  EXPECT_EQ(audio.SampleRate, 22050);
  EXPECT_EQ(audio.Channels, 1);
  ASSERT_TRUE(FProbe.LoadFile(Fixture(TFlvFixture::VideoOnly)));
  EXPECT_EQ(FProbe.GetAudioStreamInfo(0).SampleRate, -1);
  EXPECT_EQ(FProbe.LastErrMsg(), "stream #0 is not audio stream.");
}

TEST_F(CustomAVProbeTest, StreamKindQueries) {
  EXPECT_FALSE(FProbe.IsVideoStream(0));
  EXPECT_EQ(FProbe.LastErrMsg(), "file not loaded.");

  ASSERT_TRUE(FProbe.LoadFile(Fixture(TFlvFixture::Flv1Mp3)));
  EXPECT_TRUE(FProbe.IsAudioStream(0));
  EXPECT_FALSE(FProbe.IsVideoStream(0));
  EXPECT_TRUE(FProbe.IsVideoStream(1));
  EXPECT_FALSE(FProbe.IsSubtitleStream(1));
  // The values just outside the valid range of 0 to 1.
  for (int index : {-1, 2}) {
    EXPECT_FALSE(FProbe.IsVideoStream(index));
    EXPECT_EQ(FProbe.LastErrMsg(), "stream index #" + std::to_string(index) + " is invalid.");
  }
}

TEST_F(CustomAVProbeTest, MessagesGoToTheLogAtTheirLevel) {
  // The capture has to exist before the first call, or that call's message would be missed.
  test::TLogCapture log;
  // No file is loaded yet, which counts as a warning, while the bad index further down is an
  // error.
  FProbe.GetFileStreamInfo();
  ASSERT_TRUE(FProbe.LoadFile(Fixture(TFlvFixture::VideoOnly)));
  FProbe.IsAudioStream(5);
  // A message reported from outside takes the same way as the probe's own: it goes to the log at
  // the given level and becomes LastErrMsg.
  FProbe.ReportMessage(llInfo, "a note");
  EXPECT_EQ(FProbe.LastErrMsg(), "a note");
  // The library's own lines come through the same logger; only ours are looked at.
  std::vector<std::pair<TLogLevel, std::string>> ours;
  for (const auto& line : log.Lines())
    if (line.Text == "file not loaded." || line.Text == "stream index #5 is invalid." || line.Text == "a note")
      ours.emplace_back(line.Level, line.Text);
  // The order is checked along with the levels, so messages have to reach the log as they are
  // raised.
  EXPECT_THAT(ours, ElementsAre(std::pair(llWarning, std::string("file not loaded.")),
                                std::pair(llError, std::string("stream index #5 is invalid.")),
                                std::pair(llInfo, std::string("a note"))));
}

TEST_F(CustomAVProbeTest, FileInfoTextOfAnFlvFile) {
  const std::string path = Fixture(TFlvFixture::Flv1Mp3);
  ASSERT_TRUE(FProbe.LoadFile(path));
  const auto lines = Lines(FProbe.GetFileInfoText());
  // Seven lines about the container and one for each of the two streams.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], "File Name: " + path);
  EXPECT_EQ(lines[1], "Format Name: flv");
  EXPECT_EQ(lines[2], "Format Long Name: FLV (Flash Video)");
  // Size, duration and bit rate depend on the encoder's output, so only their format is fixed,
  // along with the two whole seconds of the duration.
  EXPECT_THAT(lines[3], ::testing::MatchesRegex("File Size: [0-9]+\\.[0-9][0-9] KB"));
  EXPECT_THAT(lines[4], ::testing::MatchesRegex("Duration: 00:00:02\\.[0-9][0-9][0-9]"));
  EXPECT_EQ(lines[5], "StartTime: 0.000000");
  EXPECT_THAT(lines[6], ::testing::MatchesRegex("Bit Rate: [0-9]+ kb/s"));
  // FLV counts time in milliseconds, hence the time base of 1/1000 here and "1k tbn" in the video
  // line.
  EXPECT_THAT(lines[7], StartsWith("Stream #0, 1/1000: Audio: mp3"));
  EXPECT_THAT(lines[8], StartsWith("Stream #1, 1/1000: Video: flv1"));
  EXPECT_THAT(lines[8], HasSubstr(", 25 fps, 25 tbr, 1k tbn, StartTime: 0."));
}

// A header claiming 9.2e12 s once showed as -1739411741:33:20: a duration
// no file can have is unknown, in the text and to the callers.
TEST_F(CustomAVProbeTest, ADurationNoFileCanHaveIsUnknown) {
  const std::string path = Fixture(TFlvFixture::Flv1Mp3);
  // In microseconds this is 9.2e18, just under the largest 64-bit value of about 9.22e18. It does
  // not overflow, so it has to be refused for its size.
  test::SetHeaderDuration(path, 9.2e12);
  ASSERT_TRUE(FProbe.LoadFile(path));
  EXPECT_EQ(Lines(FProbe.GetFileInfoText())[4], "Duration: unknown");
  EXPECT_EQ(FProbe.GetFileStreamInfo().Duration, -1);
}

TEST_F(CustomAVProbeTest, NtscRateIsShownWithTwoDecimals) {
  test::TFlvParams params;
  params.AudioCodec = test::TFlvAudioCodec::None;
  params.Width = 160;
  params.Height = 120;
  // 30000 / 1001 is 29.97003, shown as 29.97; a whole rate such as 25 is shown without decimals.
  params.FrameRateNum = 30000;
  params.FrameRateDen = 1001;
  ASSERT_TRUE(FProbe.LoadFile(test::WriteFlv(params, FDir.File("ntsc.flv"))));
  const auto lines = Lines(FProbe.GetFileInfoText());
  EXPECT_THAT(lines.back(), HasSubstr(", 29.97 fps, 29.97 tbr, 1k tbn"));
}

// Metadata-only files carry container tags without any stream.
TEST_F(CustomAVProbeTest, ContainerTagsAndTheirDump) {
  const char* savedZone = std::getenv("TZ");
  // Copied because setenv may invalidate the text getenv points to. After that the pointer only
  // tells whether TZ was set at all.
  const std::string zone = savedZone != nullptr ? savedZone : "";
  setenv("TZ", "JST-9", 1);  // a fixed offset of +9 h without daylight saving
  // Makes the C library take up the changed TZ for conversions to local time.
  tzset();
  ASSERT_TRUE(FProbe.LoadFile(test::WriteMetadataFile(
      FDir.File("tags.txt"),
      "TIT2=A Song\nauthor=Somebody\ncomment=none\nalbum=An Album\ngenre=Pop\ncopyright=(c)\n"
      "date=2009-05-01\ntrack=3/12\ncreation_time=2010-02-03T04:05:06Z\nlanguage=eng\n")));
  const TFileStreamInfo info = FProbe.GetFileStreamInfo();
  const auto lines = Lines(FProbe.GetFileInfoText());
  // Restored before the checks, so the ASSERT among them cannot return with the zone still
  // changed. A variable that was not set before is removed rather than left empty.
  savedZone != nullptr ? setenv("TZ", zone.c_str(), 1) : unsetenv("TZ");
  tzset();

  // 2010-02-03 04:05:06 in UTC as Unix time. The zone does not affect this number, only the text
  // further down, where nine hours are added and 13:05:06 is shown.
  EXPECT_EQ(info.TimeStamp, 1265169906);
  // The year is the leading part of "2009-05-01", and the track is the part of "3/12" before the
  // slash.
  EXPECT_EQ(info.Year, 2009);
  EXPECT_EQ(info.Track, 3);
  EXPECT_EQ(info.Title, "");  // the key is "TIT2", not "title"
  EXPECT_EQ(info.Author, "Somebody");
  EXPECT_EQ(info.Comment, "none");
  EXPECT_EQ(info.Album, "An Album");
  EXPECT_EQ(info.Genre, "Pop");
  EXPECT_EQ(info.Copyright, "(c)");
  EXPECT_EQ(info.Duration, -1);

  // A duration the container does not give is shown as "N/A", while one refused as impossible is
  // shown as "unknown"; callers get -1 for both.
  EXPECT_THAT(lines, Contains("Duration: N/A"));
  EXPECT_THAT(lines, Contains("Time Stamp: 2010-02-03 13:05:06"));
  const auto dump = std::find(lines.begin(), lines.end(), "Metadata:");
  ASSERT_NE(dump, lines.end());
  // The dump keeps the order of the tags in the file and pads the names to 16 columns. It shows
  // TIT2 under the name "title", although the Title field stays empty, and it leaves the language
  // out. With no streams in the file, it runs to the end of the text.
  EXPECT_THAT(std::vector<std::string>(dump + 1, lines.end()),
              ElementsAre("  title           : A Song", "  author          : Somebody",
                          "  comment         : none", "  album           : An Album",
                          "  genre           : Pop", "  copyright       : (c)",
                          "  date            : 2009-05-01", "  track           : 3/12",
                          "  creation_time   : 2010-02-03T04:05:06Z"));
}

// Since the dump leaves the language out, a file with no other tag would get a heading with
// nothing below it; the heading has to go as well.
TEST_F(CustomAVProbeTest, ContainerWithOnlyALanguageTagShowsNoMetadata) {
  ASSERT_TRUE(FProbe.LoadFile(test::WriteMetadataFile(FDir.File("language.txt"), "language=eng\n")));
  const auto lines = Lines(FProbe.GetFileInfoText());
  EXPECT_THAT(lines, Contains("Format Name: ffmetadata"));
  EXPECT_THAT(lines, Not(Contains(HasSubstr("Metadata:"))));
  EXPECT_THAT(lines, Not(Contains(StartsWith("Time Stamp"))));
}

}  // namespace
}  // namespace vexmora
