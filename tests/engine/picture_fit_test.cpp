// Fitting a joined input into the output's frame: as large as it goes with
// its shape kept, centred, on even sizes and offsets.
#include <gtest/gtest.h>

#include "engine/picture_fit.h"

namespace vexmora::test {
namespace {

struct TFitCase {
  const char* Name;
  int Width, Height;
  AVRational Aspect;
  int AreaWidth, AreaHeight;
  AVRational AreaAspect;
  TPictureFit Expected;
};

TEST(PictureFit, EveryShapeKeepsItsShapeCentredInTheFrame) {
  const TFitCase cases[] = {
      {"16:9 in 5:4 is letterboxed", 640, 360, {1, 1}, 720, 576, {1, 1}, {720, 406, 0, 84}},
      {"4:3 in 5:4 is letterboxed", 320, 240, {1, 1}, 720, 576, {1, 1}, {720, 540, 0, 18}},
      {"anamorphic 16:9 in 5:4 is letterboxed", 720, 576, {64, 45}, 720, 576, {1, 1}, {720, 406, 0, 84}},
      {"16:9 in 4:3", 640, 360, {1, 1}, 320, 240, {1, 1}, {320, 180, 0, 30}},
      {"4:3 in 16:9 is pillarboxed", 320, 240, {1, 1}, 640, 360, {1, 1}, {480, 360, 80, 0}},
      {"4:3 in an anamorphic 16:9 frame", 320, 240, {1, 1}, 720, 576, {64, 45}, {540, 576, 90, 0}},
      {"the same shape fills the frame", 720, 576, {64, 45}, 720, 576, {64, 45}, {720, 576, 0, 0}},
      {"anamorphic 4:3 pixels showing 16:9", 320, 240, {4, 3}, 640, 360, {1, 1}, {640, 360, 0, 0}},
      {"an unset pixel shape is square", 320, 240, {0, 1}, 160, 120, {0, 0}, {160, 120, 0, 0}},
      {"a sliver keeps two rows", 1000, 10, {1, 1}, 100, 100, {1, 1}, {100, 2, 0, 48}},
      {"no picture size: the whole area", 0, 0, {1, 1}, 320, 240, {1, 1}, {320, 240, 0, 0}},
  };
  for (const TFitCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TPictureFit fit = FitPicture(c.Width, c.Height, c.Aspect, c.AreaWidth, c.AreaHeight, c.AreaAspect);
    EXPECT_EQ(fit.Width, c.Expected.Width);
    EXPECT_EQ(fit.Height, c.Expected.Height);
    EXPECT_EQ(fit.Left, c.Expected.Left);
    EXPECT_EQ(fit.Top, c.Expected.Top);
  }
}

}  // namespace
}  // namespace vexmora::test
