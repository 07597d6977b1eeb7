#include <gtest/gtest.h>

#include <vector>

#include "player/display.h"
#include "player/waveform.h"

namespace vexmora::player {
namespace {

TEST(DisplayAspectRatioTest, PlayerValueThenSampleAspectThenSurface) {
  const AVRational none{0, 1};
  const struct {
    const char* Name;
    float Player;
    AVRational Stream, Codec;
    int SurfaceWidth, SurfaceHeight;
    double Expected;
  } cases[] = {
      {"player's ratio wins", 2.0f, {4, 3}, {4, 3}, 640, 480, 2.0},
      {"square pixels", 0.0f, none, none, 640, 480, 320.0 / 240},
      {"stream sample aspect", 0.0f, {4, 3}, {1, 1}, 640, 480, 4.0 / 3 * 320 / 240},
      {"codec sample aspect when the stream has none", 0.0f, none, {2, 1}, 640, 480, 2.0 * 320 / 240},
      {"negative fills the surface", -1.0f, {4, 3}, none, 500, 100, 5.0},
      {"negative without a surface size", -1.0f, none, none, 0, 0, 320.0 / 240},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(DisplayAspectRatio(c.Player, c.Stream, c.Codec, 320, 240, c.SurfaceWidth,
                                   c.SurfaceHeight),
                c.Expected, 1e-6)
        << c.Name;
}

TEST(FitPictureTest, LargestEvenRectangleCentredInTheSurface) {
  const struct {
    const char* Name;
    int SurfaceWidth, SurfaceHeight;
    double Aspect;
    int XLeft, YTop;
    TDisplayRect Expected;
  } cases[] = {
      {"same shape", 400, 300, 4.0 / 3, 0, 0, {0, 0, 400, 300}},
      {"wide surface: bars left and right", 320, 120, 4.0 / 3, 0, 0, {80, 0, 160, 120}},
      {"tall surface: bars above and below", 320, 480, 4.0 / 3, 0, 0, {0, 120, 320, 240}},
      {"odd width rounded down to even", 101, 75, 4.0 / 3, 0, 0, {0, 0, 100, 75}},
      {"height rounded down to even when width-limited", 100, 300, 16.0 / 9, 0, 0, {0, 122, 100, 56}},
      {"offset", 400, 300, 4.0 / 3, 5, 7, {5, 7, 400, 300}},
  };
  for (const auto& c : cases) {
    const TDisplayRect rect = FitPicture(c.SurfaceWidth, c.SurfaceHeight, c.Aspect, c.XLeft, c.YTop);
    EXPECT_EQ(rect.Left, c.Expected.Left) << c.Name;
    EXPECT_EQ(rect.Top, c.Expected.Top) << c.Name;
    EXPECT_EQ(rect.Width, c.Expected.Width) << c.Name;
    EXPECT_EQ(rect.Height, c.Expected.Height) << c.Name;
  }
}

TEST(SurfaceSizeTest, FullScreenThenScreenSizeThenVideoSizeThenDefault) {
  const struct {
    const char* Name;
    bool FullScreen;
    int FullWidth, ScreenWidth, VideoWidth, VideoHeight;
    int Width, Height;
  } cases[] = {
      {"full screen", true, 1920, 400, 321, 241, 1920, 1080},
      {"full screen size unknown", true, 0, 400, 321, 241, 400, 300},
      {"screen size", false, 1920, 400, 321, 241, 400, 300},
      {"video size rounded down to even", false, 1920, 0, 321, 241, 320, 240},
      {"nothing known", false, 0, 0, 0, 0, 640, 480},
  };
  for (const auto& c : cases) {
    const TSurfaceSettings settings{c.FullScreen, c.FullWidth, 1080, c.ScreenWidth, 300};
    int width = 0;
    int height = 0;
    SurfaceSize(settings, c.VideoWidth, c.VideoHeight, width, height);
    EXPECT_EQ(width, c.Width) << c.Name;
    EXPECT_EQ(height, c.Height) << c.Name;
  }
}

TEST(WaveformTest, StartsAtTheStrongestRisingZeroCrossingBeforeTheHeardSample) {
  std::vector<int16_t> ring(4096, 0);
  // Mono; the sample being heard is 500 behind the write index at 3000, the
  // window of 200 is centred on it, so the search starts at
  // 3000 - (500 - 100) = 2600.
  const int origin = 2600;
  // Two candidates where samples +4 and +5 differ in sign; the second has
  // the larger a - d score.
  ring[origin - 50] = 1000;
  ring[origin - 50 + 4] = -5;
  ring[origin - 50 + 5] = 5;
  ring[origin - 50 + 9] = 500;
  ring[origin - 300] = 3000;
  ring[origin - 300 + 4] = 7;
  ring[origin - 300 + 5] = -7;
  EXPECT_EQ(WaveformStart(ring, 3000, 1, 200, 500), origin - 300);

  // Without any crossing the window starts at the search origin.
  std::vector<int16_t> flat(4096, 100);
  EXPECT_EQ(WaveformStart(flat, 3000, 1, 200, 500), origin);
  // Stereo counts frames: 500 frames back less half the window is 800 samples.
  EXPECT_EQ(WaveformStart(flat, 3000, 2, 200, 500), 3000 - 800);
  // The window never reaches past the newest sample: at least its width back.
  EXPECT_EQ(WaveformStart(flat, 3000, 1, 200, 250), 3000 - 200);
}

TEST(WaveformTest, DrawsOneBandPerChannelWithLinesFromTheCentre) {
  TBitmap surface(4, 40);
  // Stereo: left full scale positive, right silent.
  const std::vector<int16_t> ring = {32767, 0, 32767, 0, 32767, 0, 32767, 0};
  DrawWaveform(surface, ring, 0, 2);
  const auto white = [&](int x, int y) { return surface.ScanLine(y)[x * 3] == 255; };
  // Band 0 covers rows 0-19, centre 10; full scale reaches 9/20 of the band
  // (32767 * 9 / 32768 = 8 rows) upwards.
  for (int y = 2; y <= 10; ++y) EXPECT_TRUE(white(0, y)) << y;
  EXPECT_FALSE(white(0, 1));
  EXPECT_FALSE(white(0, 11));
  // Separator between the bands.
  for (int x = 0; x < 4; ++x) EXPECT_TRUE(white(x, 20));
  // Band 1: a silent channel leaves only its centre pixel.
  EXPECT_TRUE(white(0, 30));
  EXPECT_FALSE(white(0, 29));
  EXPECT_FALSE(white(0, 31));
}

}  // namespace
}  // namespace vexmora::player
