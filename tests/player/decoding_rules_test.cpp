/*
 * Checks the rules that choose streams and time stamps and lay out pixels, by calling the
 * functions directly. No media file is opened: the stream choice works on a list of kinds, and the
 * picture tests allocate small frames of their own, owned by TFramePtr.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "player/av_owners.h"
#include "player/read_thread.h"
#include "player/stream_component.h"
#include "player/subtitles.h"
#include "player/video_decoder.h"

namespace vexmora::player {
namespace {

TEST(ChooseStreamsTest, WantedCountersPickByNumberWithinEachKind) {
  const auto V = AVMEDIA_TYPE_VIDEO;
  const auto A = AVMEDIA_TYPE_AUDIO;
  const auto S = AVMEDIA_TYPE_SUBTITLE;
  const auto D = AVMEDIA_TYPE_DATA;
  const struct {
    const char* Name;
    std::vector<AVMediaType> Kinds;
    int WantedAudio, WantedVideo, WantedSubtitle;
    bool NoAudio, NoVideo;
    int Audio, Video, Subtitle;
  } cases[] = {
      {"first of each, no subtitles", {V, A, S}, 0, 0, -1, false, false, 1, 0, -1},
      {"subtitle before video", {S, D, V, A}, 0, 0, 0, false, false, 3, 2, 0},
      {"second audio stream", {A, V, A, A}, 1, 0, -1, false, false, 2, 1, -1},
      {"fewer than wanted: the last", {A, V, A}, 5, 0, -1, false, false, 2, 1, -1},
      {"none wanted", {V, A}, -1, -1, -1, false, false, -1, -1, -1},
      {"audio disabled", {V, A}, 0, 0, -1, true, false, -1, 0, -1},
      {"video disabled also drops subtitles", {V, A, S}, 0, 0, 0, false, true, 1, -1, -1},
  };
  // Wanted numbers count from 0 within a kind, while the results are indices into the whole list;
  // -1 means none in both. For {A, V, A, A}, audio 1 is the second A, at index 2.
  for (const auto& c : cases) {
    const TStreamChoice choice = ChooseStreams(c.Kinds, c.WantedAudio, c.WantedVideo,
                                               c.WantedSubtitle, c.NoAudio, c.NoVideo);
    EXPECT_EQ(choice.Audio, c.Audio) << c.Name;
    EXPECT_EQ(choice.Video, c.Video) << c.Name;
    EXPECT_EQ(choice.Subtitle, c.Subtitle) << c.Name;
  }
}

TEST(AudioChannelsTest, TheDeviceGetsAtMostTwoChannels) {
  EXPECT_EQ(WantedAudioChannels(1), 1);
  EXPECT_EQ(WantedAudioChannels(2), 2);
  EXPECT_EQ(WantedAudioChannels(6), 2);
  // A count of 0 gives stereo instead of a device without channels.
  EXPECT_EQ(WantedAudioChannels(0), 2);
}

TEST(PictureTimeStampTest, ReorderedStampOnlyWhenAskedOrWithoutDts) {
  const int64_t none = AV_NOPTS_VALUE;
  const struct {
    const char* Name;
    int64_t Reordered, Dts;
    bool Reorder;
    int64_t Expected;
  } cases[] = {
      {"dts by default", 40, 30, false, 30},
      {"reordered when asked", 40, 30, true, 40},
      {"reordered without dts", 40, none, false, 40},
      {"dts when the reordered stamp is unknown", none, 30, true, 30},
      {"nothing known", none, none, false, 0},
  };
  // The reordered stamp wins if asked for or if there is no dts, but an unknown one falls back to
  // the dts. With neither, the result is 0 and not AV_NOPTS_VALUE, so a caller cannot tell it from
  // a real stamp of 0.
  for (const auto& c : cases)
    EXPECT_EQ(PictureTimeStamp(c.Reordered, c.Dts, c.Reorder), c.Expected) << c.Name;
}

TEST(SourcePlanesTest, FlippedPlanesStartAtTheirLastRowAndWalkUp) {
  TFramePtr frame(av_frame_alloc());
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = 8;
  frame->height = 6;
  // Format and size have to be set first, because FFmpeg works out the planes from them.
  ASSERT_EQ(av_frame_get_buffer(frame.get(), 0), 0);

  const TPicturePlanes plain = SourcePlanes(frame.get(), 6, false);
  EXPECT_EQ(plain.Data[0], frame->data[0]);
  const TPicturePlanes flipped = SourcePlanes(frame.get(), 6, true);
  // Row 5 is the last of 6 luma rows. The negative line size then leads each step to the row
  // above, so flipping needs no copy of the pixels.
  EXPECT_EQ(flipped.Data[0], frame->data[0] + 5 * frame->linesize[0]);
  EXPECT_EQ(flipped.LineSize[0], -frame->linesize[0]);
  EXPECT_EQ(flipped.Data[1], frame->data[1] + 2 * frame->linesize[1]) << "chroma has 3 rows";
  EXPECT_EQ(flipped.LineSize[2], -frame->linesize[2]);
}

TEST(SubtitlePaletteTest, RGBAEntriesBecomeLimitedRangeYUVA) {
  const struct {
    uint32_t Argb, Yuva;
  } cases[] = {
      {0xffffffff, 0xffeb8080},  // white: Y 235
      {0x80000000, 0x80108080},  // half-transparent black: Y 16
      {0xffff0000, 0xff515af0},  // red: Y 81, U 90, V 240
  };
  // Alpha stays in the top byte, followed by Y, U and V. Red 0xffff0000 gives 0x51, 0x5a and 0xf0,
  // that is 81, 90 and 240.
  for (const auto& c : cases) EXPECT_EQ(RGBAToYUVA(c.Argb), c.Yuva) << std::hex << c.Argb;
}

TEST(SubtitleBlendTest, OpaquePixelsReplaceTheLumaAndTheRectangleIsClipped) {
  TFramePtr picture(av_frame_alloc());
  picture->format = AV_PIX_FMT_YUV420P;
  picture->width = 4;
  picture->height = 4;
  ASSERT_EQ(av_frame_get_buffer(picture.get(), 0), 0);
  // Fills row by row, as a line size may be larger than the picture's width. Luma 16 with chroma
  // 128 is black.
  for (int plane = 0; plane < 3; ++plane)
    for (int y = 0; y < (plane == 0 ? 4 : 2); ++y)
      std::memset(picture->data[plane] + y * picture->linesize[plane], plane == 0 ? 16 : 128,
                  plane == 0 ? 4 : 2);

  // The rows are 0 1 and 1 0, so opaque and transparent pixels lie on opposite diagonals.
  uint8_t indices[] = {0, 1, 1, 0};
  uint32_t palette[] = {RGBAToYUVA(0xffffffff), RGBAToYUVA(0x00ffffff)};
  AVSubtitleRect rect{};
  rect.w = 2;
  rect.h = 2;
  rect.nb_colors = 2;
  // The rectangle borrows these stack arrays, so it must not be passed to avsubtitle_free.
  rect.data[0] = indices;
  rect.data[1] = reinterpret_cast<uint8_t*>(palette);
  rect.linesize[0] = 2;
  rect.type = SUBTITLE_BITMAP;

  const auto luma = [&](int x, int y) { return picture->data[0][y * picture->linesize[0] + x]; };
  rect.x = 1;
  rect.y = 1;
  BlendSubtitleRect(picture.get(), rect);
  EXPECT_EQ(luma(1, 1), 235);
  EXPECT_EQ(luma(2, 1), 16) << "transparent";
  EXPECT_EQ(luma(1, 2), 16);
  EXPECT_EQ(luma(2, 2), 235);
  EXPECT_EQ(luma(0, 0), 16) << "outside the rectangle";

  // Only the top left pixel, an opaque one, falls on the 4x4 picture; the other three would land
  // past its edges.
  rect.x = 3;
  rect.y = 3;
  BlendSubtitleRect(picture.get(), rect);
  EXPECT_EQ(luma(3, 3), 235) << "only the part inside the picture";
}

}  // namespace
}  // namespace vexmora::player
