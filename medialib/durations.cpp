/*
 * Turns microsecond counts and frame rates into the text and frame lengths used for display, in
 * whole-number arithmetic that cuts fractions off instead of rounding.
 */
#include "medialib/durations.h"

#include <cstdlib>

#include "medialib/ffmpeg.h"
#include "platform/text_utils.h"

namespace vexmora {

std::string DurationToText(int64_t microseconds) {
  // Tested first because AV_NOPTS_VALUE is the smallest int64_t, whose absolute value does not fit
  // the type.
  if (microseconds == AV_NOPTS_VALUE) return "N/A";
  if (!IsPlausibleDuration(std::abs(microseconds))) return "unknown";
  const int64_t seconds = microseconds / 1000000;
  // 3723456789 leaves 456789 here, so 456, and the text is "01:02:03.456".
  const int milliseconds = static_cast<int>(microseconds % 1000000 * 1000 / 1000000);
  return FormatText("%.2d:%.2d:%.2d.%.3d", static_cast<int>(seconds / 3600),
                static_cast<int>(seconds % 3600 / 60), static_cast<int>(seconds % 60),
                milliseconds);
}

int64_t FrameDuration(AVRational rate) {
  if (rate.num == 0 || rate.den == 0) return 40000;
  // The LL constant makes the product 64 bits wide; 30000/1001 gives 33366.
  return 1000000LL * rate.den / rate.num;
}

}  // namespace vexmora
