/*
 * Drives TAVProbe through decoding, seeking, stepping and bitmap copies on small files generated
 * for each test. The fixture loads the libraries and owns one probe. A test loads a file, moves
 * the probe, and then reads the outcome from FrameInfo, Eof and LastErrMsg. A seek only moves the
 * reader, so a Decode has to follow before a frame time can be checked.
 */
#include "probe/av_probe.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include "medialib/loader.h"
#include "tests/fixtures/flv_fixtures.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/probe/probe_test_files.h"
#include "medialib/av_owners.h"

namespace vexmora {
namespace {

using test::TFlvFixture;

// Frame times are in microseconds, counted from the start of the file.
constexpr int64_t Second = 1000000;
// 1000000 / 25 = 40000, so frame n of a 25 fps file is expected at n * 40000.
constexpr int64_t Frame = 40000;  // at 25 fps

class AVProbeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(TFFmpegLoader::Instance().Load(ProbeLibraries)); }

  // A failed ASSERT returns from this helper only, so the probe's own message is added here, where
  // the reason for the failed load is still known.
  void Load(const std::string& path, const std::string& format = "") {
    ASSERT_TRUE(FProbe.LoadFile(path, format)) << FProbe.LastErrMsg();
  }
  void Load(TFlvFixture fixture) { Load(test::WriteFlvFixture(fixture, FDir.Path())); }

  // 12 s of 160x120 FLV1 at 25 fps with a key frame every second, plus MP3
  // audio whose packets the video decoding has to skip.
  void LoadTwelveSeconds() {
    test::TFlvParams params;
    params.Width = 160;
    params.Height = 120;
    params.DurationSeconds = 12;
    Load(test::WriteFlv(params, FDir.File("twelve_seconds.flv")));
  }

  // Time of the frame shown last; a later decode or jump replaces it.
  int64_t PTS() const { return FProbe.FrameInfo().PTS; }

  test::TTempDir FDir;
  TAVProbe FProbe;
};

TEST_F(AVProbeTest, DecodeStepsOneFrameForward) {
  Load(TFlvFixture::Flv1Mp3);
  const struct {
    int64_t PTS;
    bool Key;
    TPictureType Type;
  } expected[] = {{0, true, ptI}, {Frame, false, ptP}, {2 * Frame, false, ptP}};
  for (const auto& frame : expected) {
    ASSERT_TRUE(FProbe.Decode());
    const TFrameInfo& info = FProbe.FrameInfo();
    EXPECT_TRUE(info.Ready);
    EXPECT_EQ(info.PTS, frame.PTS);
    EXPECT_EQ(info.IsKeyFrame, frame.Key);
    EXPECT_EQ(info.PictureType, frame.Type);
    // The sound is stream #0 in this file, so Decode without an index has to find the video at #1.
    EXPECT_EQ(info.StreamIndex, 1);
    EXPECT_EQ(info.PixFmt, AV_PIX_FMT_YUV420P);
    EXPECT_EQ(info.Width, 320);
    EXPECT_EQ(info.Height, 240);
    EXPECT_GE(info.Position, 0);
  }
  // Three frames in, the file has more to give, so the end must not be reported early.
  EXPECT_FALSE(FProbe.Eof());
}

// A full read has to deliver every frame, including those the decoder still holds when the file
// runs out. Two seconds at 25 fps make 50 frames. The same probe takes the three files in turn, so
// loading a file also has to clear the end state left by the one before.
TEST_F(AVProbeTest, DecodeReadsEveryFrameThenStopsAtTheEnd) {
  const struct {
    std::string Path;
    int Frames;
  } files[] = {{test::WriteFlvFixture(TFlvFixture::VideoOnly, FDir.Path()), 50},
               {test::WriteFlvFixture(TFlvFixture::H264Aac, FDir.Path()), 50},
               // B-frames: the last picture comes out only when the decoder is drained.
               {test::WriteTransportStream(FDir.File("b_frames.ts")), 25}};
  for (const auto& file : files) {
    Load(file.Path);
    int frames = 0;
    while (FProbe.Decode()) ++frames;
    EXPECT_EQ(frames, file.Frames) << file.Path;
    EXPECT_TRUE(FProbe.Eof());
    EXPECT_EQ(FProbe.LastErrMsg(), "stream eof reached.");
    // The end is lasting: further calls keep failing until a seek moves the reader.
    EXPECT_FALSE(FProbe.Decode());

    // Seeking leaves the end again.
    EXPECT_TRUE(FProbe.Seek(0, {}));
    EXPECT_FALSE(FProbe.Eof());
    ASSERT_TRUE(FProbe.Decode());
    EXPECT_EQ(PTS(), 0);
  }
}

// Stepping back must work across a group of pictures. From 10 s the step goes to 9.96 s, a frame
// that belongs to the group starting with the key frame at 9 s, so the key frame at 10 s is no
// help in decoding it.
TEST_F(AVProbeTest, DecodePreviousFrameStepsBackOneFrame) {
  LoadTwelveSeconds();
  ASSERT_TRUE(FProbe.Seek(10 * Second, {}));
  ASSERT_TRUE(FProbe.Decode());
  ASSERT_EQ(PTS(), 10 * Second);

  ASSERT_TRUE(FProbe.DecodePreviousFrame());
  EXPECT_EQ(PTS(), 10 * Second - Frame);
  ASSERT_TRUE(FProbe.DecodePreviousFrame());
  EXPECT_EQ(PTS(), 10 * Second - 2 * Frame);
  // Decoding goes on from the frame shown, not from wherever the reader had got to: after 9.92 s
  // comes 9.96 s, then 10 s.
  ASSERT_TRUE(FProbe.Decode());
  EXPECT_EQ(PTS(), 10 * Second - Frame);
  ASSERT_TRUE(FProbe.Decode());
  EXPECT_EQ(PTS(), 10 * Second);
  // This moves on to 10.04 s, so that the next step back has to land exactly on the key frame at
  // 10 s.
  ASSERT_TRUE(FProbe.Decode());
  ASSERT_TRUE(FProbe.DecodePreviousFrame());  // back over a key frame
  EXPECT_EQ(PTS(), 10 * Second);
}

// With nothing before the first frame, the step back still succeeds and shows that frame again,
// rather than failing or leaving no picture.
TEST_F(AVProbeTest, DecodePreviousFrameOnTheFirstFrameStaysThere) {
  Load(TFlvFixture::VideoOnly);
  ASSERT_TRUE(FProbe.Decode());
  ASSERT_TRUE(FProbe.DecodePreviousFrame());
  EXPECT_EQ(PTS(), 0);
}

TEST_F(AVProbeTest, KeyFrameJumps) {
  LoadTwelveSeconds();
  ASSERT_TRUE(FProbe.Decode());
  ASSERT_TRUE(FProbe.DecodeNextKeyFrame());
  EXPECT_EQ(PTS(), Second);
  EXPECT_TRUE(FProbe.FrameInfo().IsKeyFrame);
  ASSERT_TRUE(FProbe.DecodeNextKeyFrame());
  EXPECT_EQ(PTS(), 2 * Second);

  // 13 frames past 2 s is 2.52 s, the middle of a group. From there the jump back goes to 2 s, the
  // key frame of the same group; from that key frame the next jump has to leave it and reach 1 s.
  for (int i = 0; i < 13; ++i) ASSERT_TRUE(FProbe.Decode());
  ASSERT_EQ(PTS(), 2 * Second + 13 * Frame);
  ASSERT_TRUE(FProbe.DecodePreviousKeyFrame());  // the key frame of this second
  EXPECT_EQ(PTS(), 2 * Second);
  ASSERT_TRUE(FProbe.DecodePreviousKeyFrame());
  EXPECT_EQ(PTS(), Second);
  EXPECT_TRUE(FProbe.FrameInfo().IsKeyFrame);
}

// A mark between key frames shows the marked frame, from far behind and from
// ahead of where the reader stands; the slider's plain seek shows the key
// frame at or after its place.
TEST_F(AVProbeTest, DecodeFrameAtShowsTheMarkedFrameOrTheSlidersKeyFrame) {
  // The cases share one probe, so their order matters: going from 3.08 s to 8.96 s is a long way
  // forward, and 1.68 s then lies behind the reader. With PlainSeekFirst, 5.44 s shows the key
  // frame at 6 s instead of the frame asked for.
  LoadTwelveSeconds();
  using enum TAVProbe::TSeekStart;
  const struct {
    int64_t Target;
    TAVProbe::TSeekStart Start;
    int64_t Shown;
  } cases[] = {{3 * Second + 2 * Frame, KeyFrameBefore, 3 * Second + 2 * Frame},
               {8 * Second + 24 * Frame, KeyFrameBefore, 8 * Second + 24 * Frame},
               {Second + 17 * Frame, KeyFrameBefore, Second + 17 * Frame},
               {6 * Second, KeyFrameBefore, 6 * Second},
               {5 * Second + 11 * Frame, PlainSeekFirst, 6 * Second},
               {0, PlainSeekFirst, 0}};
  for (const auto& [target, start, shown] : cases) {
    SCOPED_TRACE(target);
    ASSERT_TRUE(FProbe.DecodeFrameAt(target, start));
    EXPECT_EQ(PTS(), shown);
  }
}

TEST_F(AVProbeTest, KeyFrameJumpsInH264WithBFramesLandOnTheNextKeyFrame) {
  // Presentation times run two frames ahead of decode times; the index and
  // the frame times are decode times. Key frames at 0 s, 2 s and 4 s.
  test::TFlvParams params;
  // 50 frames per group at 25 fps put a key frame every 2 s, and 5 s of video hold three of them.
  params.VideoCodec = test::TFlvVideoCodec::H264;
  params.AudioCodec = test::TFlvAudioCodec::None;
  params.Width = 160;
  params.Height = 120;
  params.GopSize = 50;
  params.BFrames = 2;
  params.DurationSeconds = 5;
  Load(test::WriteFlv(params, FDir.File("bframes.flv")));

  ASSERT_TRUE(FProbe.Decode());
  EXPECT_EQ(PTS(), 0) << "the first frame starts the file";
  // Together with the first frame this makes 49, so the frame shown is number 48: 48 * 40000 =
  // 1920000, two frames before the key frame at 2 s.
  for (int i = 0; i < 48; ++i) ASSERT_TRUE(FProbe.Decode());
  ASSERT_EQ(PTS(), 2 * Second - 2 * Frame);
  // This is the spot where mixing up the two kinds of time would show. With its lead of two
  // frames, 1.92 s becomes 2 s, and a search for something later than that would pass the key
  // frame at 2 s and find the one at 4 s.
  ASSERT_TRUE(FProbe.DecodeNextKeyFrame());
  EXPECT_EQ(PTS(), 2 * Second) << "not the key frame after it";
  EXPECT_TRUE(FProbe.FrameInfo().IsKeyFrame);

  // A forward seek lands on the first key frame at or after its target.
  ASSERT_TRUE(FProbe.Seek(2 * Second, {}));
  ASSERT_TRUE(FProbe.Decode());
  EXPECT_EQ(PTS(), 2 * Second);
  ASSERT_TRUE(FProbe.Seek(Second, {}));
  ASSERT_TRUE(FProbe.Decode());
  EXPECT_EQ(PTS(), 2 * Second);

  // Stepping back from the key frame lands on the frame before it.
  ASSERT_TRUE(FProbe.Seek(4 * Second, {}));
  ASSERT_TRUE(FProbe.Decode());
  ASSERT_EQ(PTS(), 4 * Second);
  ASSERT_TRUE(FProbe.DecodePreviousFrame());
  EXPECT_EQ(PTS(), 4 * Second - Frame);
}

TEST_F(AVProbeTest, NoKeyFrameAfterTheLastOne) {
  Load(TFlvFixture::VideoOnly);  // 2 s, key frames at 0 s and 1 s
  ASSERT_TRUE(FProbe.Seek(Second, {}));
  // The first of the six decodes gives the frame at 1 s itself, so the sixth is at 1.2 s.
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(FProbe.Decode());
  ASSERT_EQ(PTS(), Second + 5 * Frame);
  EXPECT_FALSE(FProbe.DecodeNextKeyFrame());
  // The search starts one frame after the frame shown: 1.200 + 0.040 = 1.240.
  EXPECT_EQ(FProbe.LastErrMsg(), "could not seek to position 1.240 seconds");
  // A failed jump leaves no frame behind, so the old one cannot be taken for its result.
  EXPECT_FALSE(FProbe.FrameInfo().Ready);
}

TEST_F(AVProbeTest, NegativeSeekLandsOnTheFirstFrame) {
  for (TFlvFixture fixture : {TFlvFixture::Flv1Mp3, TFlvFixture::StartAt10s}) {
    Load(fixture);
    // Moves away from the start first; otherwise the frame at 0 would prove nothing about the
    // negative seek.
    ASSERT_TRUE(FProbe.Seek(Second, {}));
    ASSERT_TRUE(FProbe.Decode());
    ASSERT_EQ(PTS(), Second);
    EXPECT_TRUE(FProbe.Seek(-5 * Second, {}));
    ASSERT_TRUE(FProbe.Decode());
    EXPECT_EQ(PTS(), 0);
    // PTS counts from the start of the file, even when its timestamps begin later, while
    // OriginalDTS keeps the stream's own value and units.
    EXPECT_EQ(FProbe.FrameInfo().OriginalDTS, FProbe.FileHandle()->streams[1]->start_time);
  }
}

TEST_F(AVProbeTest, ByteSeekToTheStart) {
  Load(TFlvFixture::VideoOnly);
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(FProbe.Decode());
  // With sfByte the target is an offset in the file rather than a time.
  EXPECT_TRUE(FProbe.Seek(0, {sfByte}));
  ASSERT_TRUE(FProbe.Decode());
  EXPECT_EQ(PTS(), 0);
}

// Goes through the refusals in turn: no file, a file without video, a stream of another kind, and
// an index past the last stream. The last Decode shows that a refused request does not spoil the
// loaded file.
TEST_F(AVProbeTest, DecodeRefusesWhatItCannotDecode) {
  EXPECT_FALSE(FProbe.Decode());
  EXPECT_EQ(FProbe.LastErrMsg(), "file not loaded.");
  EXPECT_FALSE(FProbe.Seek(0, {}));
  EXPECT_EQ(FProbe.LastErrMsg(), "file not loaded.");
  EXPECT_EQ(FProbe.Position(), -1);

  Load(TFlvFixture::AudioOnlyMp3Mono22k);
  EXPECT_FALSE(FProbe.Decode());
  EXPECT_EQ(FProbe.LastErrMsg(), "no video stream.");
  EXPECT_FALSE(FProbe.DecodePreviousFrame());
  EXPECT_EQ(FProbe.LastErrMsg(), "no video stream.");

  Load(TFlvFixture::Flv1Mp3);
  EXPECT_FALSE(FProbe.Decode(0));
  EXPECT_EQ(FProbe.LastErrMsg(), "stream #0 is not video stream.");
  EXPECT_FALSE(FProbe.Decode(2));
  EXPECT_EQ(FProbe.LastErrMsg(), "stream index #2 is invalid.");
  EXPECT_TRUE(FProbe.Decode(1));
}

TEST_F(AVProbeTest, AttachedContainerIsReadOnly) {
  const std::string path = test::WriteFlvFixture(TFlvFixture::VideoOnly, FDir.Path());
  AVFormatContext* container = nullptr;
  ASSERT_GE(avformat_open_input(&container, path.c_str(), nullptr, nullptr), 0);
  const TFormatInputPtr owned(container);
  ASSERT_GE(avformat_find_stream_info(container, nullptr), 0);
  // An attached container belongs to the caller. It can be described, but whatever would move its
  // read position raises an exception.
  FProbe.SetFileHandle(container);
  EXPECT_EQ(FProbe.FirstVideoStreamIndex(), 0);

  const std::vector<std::function<void()>> operations = {
      [this] { FProbe.Decode(); },
      [this] { FProbe.Seek(Second, {}); },
      [this] { FProbe.DecodeNextKeyFrame(); },
      [this] { FProbe.DecodePreviousKeyFrame(); },
      [this] { FProbe.DecodePreviousFrame(); }};
  for (const auto& operation : operations) {
    // Caught by hand instead of with EXPECT_THROW, because the text has to match too, both in the
    // exception and in LastErrMsg.
    try {
      operation();
      ADD_FAILURE() << "no exception";
    } catch (const AVProbeException& error) {
      EXPECT_STREQ(error.what(), "file cannot be seeked, handle is readonly.");
    }
    EXPECT_EQ(FProbe.LastErrMsg(), "file cannot be seeked, handle is readonly.");
  }
  // FProbe is a member of the fixture and outlives `owned`, so it has to let go of the container
  // before `owned` closes it.
  FProbe.CloseFile();
}

TEST_F(AVProbeTest, CopyToBitmapBeforeDecodeLeavesTheBitmapAlone) {
  Load(TFlvFixture::Flv1Mp3);
  // A size unlike the video's and a fixed byte pattern make both a resize and a stray write
  // visible.
  TBitmap bitmap(7, 5);
  std::fill_n(bitmap.Bits(), bitmap.SizeInBytes(), 0x5A);
  EXPECT_FALSE(FProbe.CopyToBitmap(bitmap));
  EXPECT_EQ(FProbe.LastErrMsg(), "picture not ready, please decode first");
  EXPECT_EQ(bitmap.Width(), 7);
  EXPECT_EQ(bitmap.Height(), 5);
  EXPECT_TRUE(std::all_of(bitmap.Bits(), bitmap.Bits() + bitmap.SizeInBytes(),
                          [](uint8_t byte) { return byte == 0x5A; }));
}

TEST_F(AVProbeTest, CopyToBitmapShowsTheDecodedPicture) {
  Load(TFlvFixture::Flv1Mp3);  // 320x240 colour bars, 40 pixels each
  ASSERT_TRUE(FProbe.Decode());
  TBitmap bitmap;
  ASSERT_TRUE(FProbe.CopyToBitmap(bitmap));
  ASSERT_EQ(bitmap.Width(), 320);
  ASSERT_EQ(bitmap.Height(), 240);
  const struct {
    int X;
    // The channels stand in memory order, blue first. The four bars are white, cyan, red and blue,
    // so swapping red and blue would show.
    int B, G, R;
  } bars[] = {{20, 235, 235, 235}, {100, 235, 235, 16}, {220, 16, 16, 235}, {260, 235, 16, 16}};
  // The codec is lossy and the colours are converted, hence the tolerance of 40. The rows include
  // the first and the last one.
  for (const auto& bar : bars)
    for (int y : {0, 120, 239}) {
      const uint8_t* pixel = bitmap.ScanLine(y) + bar.X * 3;
      EXPECT_NEAR(pixel[0], bar.B, 40) << bar.X << "," << y;
      EXPECT_NEAR(pixel[1], bar.G, 40) << bar.X << "," << y;
      EXPECT_NEAR(pixel[2], bar.R, 40) << bar.X << "," << y;
    }
}

// A BMP picture decodes to BGR24; at an odd width it cannot be used as the
// bitmap's rows directly and goes through the conversion buffer.
TEST_F(AVProbeTest, StillImageKeepsItsOneFrame) {
  // Gives 0xRRGGBB with a different rule for each channel, so a shifted row, a flipped picture or
  // swapped channels would show. At x = 10, y = 20, red is 70, green is 100 and blue is 30.
  const auto colour = [](int x, int y) {
    return static_cast<uint32_t>(((x * 7) & 0xFF) << 16 | ((y * 5) & 0xFF) << 8 | ((x + y) & 0xFF));
  };
  Load(test::WriteBitmapFile(FDir.File("still.bmp"), 161, 121, colour), "image2");
  ASSERT_EQ(FProbe.GetFormatName(), "image2");

  ASSERT_TRUE(FProbe.Decode());
  EXPECT_EQ(FProbe.FrameInfo().PixFmt, AV_PIX_FMT_BGR24);
  const int64_t position = FProbe.Position();
  // A still image has one frame, which further decodes deliver again without reading on or
  // reaching the end.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(FProbe.Decode());
  EXPECT_EQ(FProbe.Position(), position);
  EXPECT_FALSE(FProbe.Eof());

  TBitmap bitmap;
  ASSERT_TRUE(FProbe.CopyToBitmap(bitmap));
  ASSERT_EQ(bitmap.Width(), 161);
  ASSERT_EQ(bitmap.Height(), 121);
  for (int y = 0; y < 121; ++y)
    for (int x = 0; x < 161; ++x) {
      const uint8_t* pixel = bitmap.ScanLine(y) + x * 3;
      const uint32_t expected = colour(x, y);
      // Compared exactly, since BMP is lossless and the pixels are already BGR.
      ASSERT_EQ(pixel[0], expected & 0xFF) << x << "," << y;
      ASSERT_EQ(pixel[1], (expected >> 8) & 0xFF) << x << "," << y;
      ASSERT_EQ(pixel[2], (expected >> 16) & 0xFF) << x << "," << y;
    }

  EXPECT_FALSE(FProbe.Seek(0, {}));
  EXPECT_EQ(FProbe.LastErrMsg(), "\"image2\" format cannot to be seeked.");
  // The refused seek leaves the decoded picture in place.
  EXPECT_TRUE(FProbe.FrameInfo().Ready);
}

// Once the file is closed, neither the frame info nor a bitmap copy may still offer the old
// picture.
TEST_F(AVProbeTest, CloseFileDropsTheFrame) {
  Load(TFlvFixture::VideoOnly);
  ASSERT_TRUE(FProbe.Decode());
  FProbe.CloseFile();
  EXPECT_FALSE(FProbe.FrameInfo().Ready);
  EXPECT_EQ(FProbe.FrameInfo().PTS, AV_NOPTS_VALUE);
  EXPECT_FALSE(FProbe.Eof());
  TBitmap bitmap;
  EXPECT_FALSE(FProbe.CopyToBitmap(bitmap));
}

}  // namespace
}  // namespace vexmora
