#pragma once

#include <cstdint>
#include <string>

extern "C" {
#include <libavutil/rational.h>
}

namespace vexmora {

// Whether a duration in microseconds can be a file's: not negative and at
// most 100,000 hours. A header may claim anything (9.2e12 s has been seen);
// a duration beyond this counts as unknown.
inline constexpr int64_t LongestPlausibleDuration = int64_t{100000} * 3600 * 1000000;
inline bool IsPlausibleDuration(int64_t microseconds) {
  return microseconds >= 0 && microseconds <= LongestPlausibleDuration;
}

// Microseconds as "hh:mm:ss.mmm"; AV_NOPTS_VALUE gives "N/A", a value that
// is no plausible duration "unknown".
std::string DurationToText(int64_t microseconds);

// Microseconds of one frame at `rate`; 40000 when the rate is not set.
int64_t FrameDuration(AVRational rate);

}  // namespace vexmora
