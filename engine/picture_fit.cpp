// Fitting a picture into a frame of another shape.
#include "engine/picture_fit.h"

#include <algorithm>
#include <cmath>

namespace vexmora {

namespace {

AVRational SquareWhenUnset(AVRational aspect) {
  return aspect.num > 0 && aspect.den > 0 ? aspect : AVRational{1, 1};
}

// The even number nearest to `value`, within 2 .. `limit` (or `limit` itself
// when it is smaller, or odd and reached).
int EvenWithin(double value, int limit) {
  const int even = 2 * static_cast<int>(std::lround(value / 2));
  return std::clamp(even, std::min(2, limit), limit);
}

}  // namespace

TPictureFit FitPicture(int width, int height, AVRational aspect, int areaWidth, int areaHeight,
                       AVRational areaAspect) {
  if (width <= 0 || height <= 0 || areaWidth <= 0 || areaHeight <= 0) return {areaWidth, areaHeight, 0, 0};
  const AVRational pixel = SquareWhenUnset(aspect);
  const AVRational areaPixel = SquareWhenUnset(areaAspect);
  // Both shapes as display width over height; the larger one is the wider.
  const double shape = static_cast<double>(width) * pixel.num / (static_cast<double>(height) * pixel.den);
  const double areaShape =
      static_cast<double>(areaWidth) * areaPixel.num / (static_cast<double>(areaHeight) * areaPixel.den);
  TPictureFit fit{areaWidth, areaHeight, 0, 0};
  if (shape > areaShape) {
    fit.Height = EvenWithin(areaHeight * areaShape / shape, areaHeight);
  } else if (shape < areaShape) {
    fit.Width = EvenWithin(areaWidth * shape / areaShape, areaWidth);
  }
  fit.Left = (areaWidth - fit.Width) / 2 & ~1;
  fit.Top = (areaHeight - fit.Height) / 2 & ~1;
  return fit;
}

AVRational StreamPixelShape(const AVStream* stream) {
  if (stream->sample_aspect_ratio.num > 0 && stream->sample_aspect_ratio.den > 0) return stream->sample_aspect_ratio;
  return SquareWhenUnset(stream->codecpar->sample_aspect_ratio);
}

}  // namespace vexmora
