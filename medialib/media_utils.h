#pragma once

#include <cstdint>
#include <string>

extern "C" {
#include <libavutil/rational.h>
}

struct AVCodecContext;
struct AVCodecParameters;
struct AVDictionary;

namespace vexmora {

// -1 when the file does not exist, else its size in bytes.
int64_t GetFileSize(const std::string& fileName);

// Returns the text before the first `separator` (all of it when there is
// none); with `keepRest` the variable keeps only what follows the separator.
std::string SplitAtSeparator(std::string& text, const std::string& separator, bool keepRest);

// "1024 Byte", "1.50 KB", "2.00 MB", "1.00 GB".
std::string SizeToText(int64_t bytes);

// Date-time values count days since 1899-12-30, the fraction being the time of day.
double LocalTimeOffset();
double FileTimeToDateTime(int64_t unixSeconds);
// Patterns use yyyy, yy, mm, m, dd, d, hh, h, nn, n, ss, s and zzz; other
// characters are copied.
std::string DateTimeToText(double dateTime, const std::string& pattern);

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

// The text shown when opening `name` failed with `errorCode`.
std::string OpenErrorText(int errorCode, const std::string& name);
// The library's own description of an error code.
std::string ErrorText(int errorCode);
// The text shown when writing the output failed in `what` with `errorCode`:
// "what: Error while writing output (reason)".
std::string WriteErrorText(int errorCode, const std::string& what);

// "Video", "Audio", "Data", "Subtitle", "Attachment" or "Unknown".
std::string MediaTypeName(int mediaType);

std::string GetMetadataValue(const AVDictionary* metadata, const std::string& key,
                             const std::string& defaultValue);

// A short name of the codec in use, for lists and logs.
std::string CodecDescription(const AVCodecContext* context);
std::string CodecDescription(const AVCodecParameters* parameters);

}  // namespace vexmora
