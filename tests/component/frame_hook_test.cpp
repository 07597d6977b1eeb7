/*
 * Checks the routes by which pictures are changed between decoding and encoding: a callback in the
 * program, the ready-made overlay handler and a loadable module. The blending routine is tested
 * alone first, on small bitmaps with known bytes. The other tests convert a short video fixture
 * through a shared fixture class, then decode single pictures of the output and compare their
 * brightness with expected levels or with the input. Encoding is lossy, so these comparisons use
 * thresholds rather than exact values.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "component/alpha_blend.h"
#include "component/task_runner.h"
#include "component/overlay_drawing.h"
#include "tests/engine/conversion_support.h"
#include "tests/fixtures/flv_fixtures.h"
#include "tests/fixtures/temp_dir.h"

namespace vexmora::test {
namespace {

TBitmap Filled(int width, int height, uint8_t b, uint8_t g, uint8_t r) {
  TBitmap bitmap(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* pixel = bitmap.ScanLine(y) + x * 3;
      pixel[0] = b;
      pixel[1] = g;
      pixel[2] = r;
    }
  return bitmap;
}

// Three bytes per pixel, blue first, so index 0 of the result is blue and index 2 is red.
const uint8_t* Pixel(const TBitmap& bitmap, int x, int y) { return bitmap.ScanLine(y) + x * 3; }

TEST(AlphaBlendImage, AlphaTransparencyAndClipping) {
  const TBitmap image = Filled(8, 8, 200, 100, 50);
  struct TCase {
    int Alpha;
    uint8_t Blue;  // of a covered pixel over a frame of 0
  } cases[] = {{255, 200}, {0, 0}, {128, 100}};
  for (const auto& c : cases) {
    TBitmap frame = Filled(10, 10, 0, 0, 0);
    // The 8x8 image at 5,5 reaches past the 10x10 frame, so only 5 to 9 is covered on each axis.
    // Alpha 128 over black gives 200 * 128 / 255, about 100.
    AlphaBlendImage(frame, image, 5, 5, 0x00FFFFFF, c.Alpha);
    EXPECT_EQ(Pixel(frame, 6, 6)[0], c.Blue) << c.Alpha;
    EXPECT_EQ(Pixel(frame, 4, 4)[0], 0);  // outside the image
  }
  // Clipped at the right and bottom: nothing is written past the frame.
  TBitmap frame = Filled(10, 10, 0, 0, 0);
  AlphaBlendImage(frame, Filled(30, 30, 255, 255, 255), 2, 2, 0x000000FF, 255);
  EXPECT_EQ(Pixel(frame, 9, 9)[0], 255);
  AlphaBlendImage(frame, image, 10, 0, 0, 255);  // at the frame width: nothing
  // Columns and rows 4 to 7 of the image land on 0 to 3 of the frame, which the white image at 2,2
  // had left black at 0,0.
  AlphaBlendImage(frame, image, -4, -4, 0, 255);  // above and left: the visible part
  EXPECT_EQ(Pixel(frame, 0, 0)[0], 200);
  // Pixels of exactly the transparent colour are never drawn.
  TBitmap covered = Filled(4, 4, 9, 9, 9);
  AlphaBlendImage(covered, Filled(4, 4, 50, 100, 200), 0, 0, 0x00326496, 255);  // RGB 150,100,50: no match
  EXPECT_EQ(Pixel(covered, 0, 0)[0], 50);
  TBitmap untouched = Filled(4, 4, 9, 9, 9);
  // The colour key holds red in its lowest byte: 0xC8 is 200, 0x64 is 100 and 0x32 is 50, the
  // reverse of the byte order in the bitmap.
  AlphaBlendImage(untouched, Filled(4, 4, 50, 100, 200), 0, 0, 0x003264C8, 255);  // R 200 G 100 B 50
  EXPECT_EQ(Pixel(untouched, 0, 0)[0], 9);
}

class FrameHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Component.LoadAVLib(""));
    Component.Verbose = -1;
    Input = WriteFlvFixture(TFlvFixture::VideoOnly, Folder.Path());
  }

  // Converts the fixture with the frame hook on; returns the output name.
  std::string ConvertHooked(const std::string& name, const std::function<void(TFFmpeg&)>& prepare = nullptr) {
    const std::string output = Folder.File(name);
    // Tasks of an earlier run must go first: adding one before that throws, and the new task has
    // to get index 0.
    Component.ClearTasks();
    EXPECT_EQ(Component.AddTask(Input, std::string()), 0);
    EXPECT_TRUE(Component.SetOutputFile(0, output, "vcodec=mpeg4\nqscale=2\nHook=1")) << Component.LastErrMsg();
    if (prepare) prepare(Component.GetTask(0));
    // With 0 threads the conversion runs inside this call, so the output is complete on return and
    // handlers may use the test's locals without a lock.
    Component.Start(0);
    return output;
  }

  TTempDir Folder;
  std::string Input;
  TFFmpegVCL Component;
};

TEST_F(FrameHooks, StopHookAtFrameTenSeesTenFrames) {
  int calls = 0;
  Component.OnCustomHook = [&](TCustomFFmpegVCL*, PHookInfo info) {
    ++calls;
    // Frame numbers start at 1 and have no gaps. A call after StopHook would raise the count to
    // 11.
    EXPECT_EQ(info->FrameNumber, calls);
    if (info->FrameNumber == 10) info->StopHook = true;
  };
  ConvertHooked("stop.avi");
  EXPECT_EQ(calls, 10);
}

TEST_F(FrameHooks, AThrowingHandlerLosesOnlyThatFrame) {
  Component.OnCustomHook = [&](TCustomFFmpegVCL*, PHookInfo info) {
    if (info->FrameNumber == 3) throw std::runtime_error("drawing failed");
    TBitmap& bitmap = *info->Bitmap;
    for (int y = 0; y < bitmap.Height(); ++y) std::memset(bitmap.ScanLine(y), 0, static_cast<size_t>(bitmap.Width()) * 3);
  };
  const std::string output = ConvertHooked("throwing.avi");
  // DecodePicture counts from 0, so index 2 is the hook's frame 3. Black has a luma of about 16 in
  // video range, hence the limit of 20.
  EXPECT_LT(DecodePicture(output, 1).MeanY(0, 120), 20);  // blacked out
  EXPECT_GT(DecodePicture(output, 2).MeanY(0, 120), 40);  // frame 3 as decoded
  EXPECT_LT(DecodePicture(output, 3).MeanY(0, 120), 20);
}

TEST_F(FrameHooks, OverlayImageAndTextLandInTheFrames) {
  TBitmap logo = Filled(400, 60, 255, 255, 255);  // wider than the frame: clipped
  Component.OnCustomHook = OverlayHookHandler();
  const std::string output = ConvertHooked("overlay.avi", [&](TFFmpeg& task) {
    task.AddImgEnabled = -1;
    task.FBitmapImg = &logo;
    task.AddImageLeft = 0;
    task.AddImageTop = 0;
    task.AlphaBlendValue = 255;
    // Red 254 alone matches no white pixel, so the whole logo is drawn.
    task.TransparentColor = 0x000000FE;
    task.AddTxetEnabled = -1;
    task.AddTxet = "VEXMORA";
    task.AddTextLeft = 10;
    task.AddTextTop = 70;
    task.AddTextFontDalogName = "DejaVu Sans";
    task.AddTextFontDalogSize = 20;
    task.AddTextFontDalogColor = 0x00FFFFFF;
    task.AddTextFontDalogStyle = TFontStyles{fsBold};
  });
  const TPicture picture = DecodePicture(output, 5);
  ASSERT_EQ(picture.Width, 160);
  EXPECT_GT(picture.MeanY(2, 55), 230);  // the white image over the top rows
  // Text: some bright letter pixels, with the frame visible between them.
  const TPicture plain = DecodePicture(Input, 5);
  // The text starts at row 70, below the 60 rows of the logo. Bright pixels prove that letters
  // were drawn, and nearly unchanged ones that no filled box lies behind them.
  int brighter = 0, unchanged = 0;
  for (int y = 72; y < 95; ++y)
    for (int x = 10; x < 120; ++x) {
      const int index = y * picture.Width + x;
      if (picture.Y[static_cast<size_t>(index)] > 200 && plain.Y[static_cast<size_t>(index)] < 180) ++brighter;
      if (std::abs(picture.Y[static_cast<size_t>(index)] - plain.Y[static_cast<size_t>(index)]) < 12) ++unchanged;
    }
  EXPECT_GT(brighter, 30);
  EXPECT_GT(unchanged, 300);
}

TEST_F(FrameHooks, ExternalModuleChangesTheFrames) {
  const std::string output = Folder.File("inverted.avi");
  Component.ClearTasks();
  ASSERT_EQ(Component.AddTask(Input, std::string()), 0);
  ASSERT_TRUE(Component.SetOutputFile(0, output, std::string("vcodec=mpeg4\nqscale=2\nvhook=") + INVERT_LUMA_HOOK))
      << Component.LastErrMsg();
  Component.Start(0);
  const TPicture original = DecodePicture(Input, 4);
  const TPicture inverted = DecodePicture(output, 4);
  ASSERT_EQ(original.Y.size(), inverted.Y.size());
  double sum = 0;
  // An inverted pixel and its original add up to 255: 100 becomes 155 and contributes 0. The
  // allowed mean of 6 leaves room for encoding loss.
  for (size_t i = 0; i < original.Y.size(); ++i) sum += std::abs(255 - original.Y[i] - inverted.Y[i]);
  EXPECT_LT(sum / static_cast<double>(original.Y.size()), 6.0);
}

}  // namespace
}  // namespace vexmora::test

// Text needs a QGuiApplication; the offscreen platform serves tests.
int main(int argc, char** argv) {
  // The last argument 0 keeps a platform already set in the environment. This has to precede the
  // application object, which reads the variable when constructed.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
