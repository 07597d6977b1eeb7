#include "engine/video_limits.h"

namespace vexmora {

std::string VideoRateProblem(AVRational rate, const std::string& asGiven) {
  if (rate.num > 0 && rate.den > 0 && av_cmp_q(rate, AVRational{MaxFrameRate, 1}) <= 0) return {};
  std::string shown = asGiven;
  if (shown.empty()) {
    shown = std::to_string(rate.num);
    if (rate.den != 1) shown.append("/").append(std::to_string(rate.den));
  }
  return "The frame rate " + shown + " cannot be encoded: the encoders and containers take at most " +
         std::to_string(MaxFrameRate) + " frames a second";
}

std::string PictureSizeProblem(int width, int height) {
  if (width <= MaxPictureSide && height <= MaxPictureSide && int64_t{width} * height <= MaxPicturePixels) return {};
  return "The picture size " + std::to_string(width) + "x" + std::to_string(height) +
         " cannot be encoded: the encoders take at most " + std::to_string(MaxPictureSide) + "x4320 pixels";
}

}  // namespace vexmora
