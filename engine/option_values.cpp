/*
 * Turns option texts into numbers and times. The strict readers share one template that trims the
 * text, runs a C parser over it and raises FFmpegException unless the whole text was used; the
 * 32-bit reader calls the 64-bit one and then checks the range. ReadCInteger is the lenient one,
 * for texts that hold several numbers: it moves the caller's pointer on and raises nothing.
 */
#include "engine/option_values.h"

#include <cerrno>
#include <cstdlib>

#include "engine/ffmpeg_exception.h"
#include "medialib/ffmpeg.h"
#include "platform/text_utils.h"

extern "C" {
#include <libavutil/parseutils.h>
}

namespace vexmora {

namespace {

template <typename TValue, typename TParse>
TValue ParseWhole(const std::string& text, TParse parse, const char* kind) {
  const std::string trimmed = TrimText(text);
  const char* begin = trimmed.c_str();
  char* end = nullptr;
  // The parsers set errno only on failure, so an older ERANGE must be cleared first.
  errno = 0;
  const auto value = parse(begin, &end);
  // "12abc" stops at "a", short of the end, and is refused.
  if (trimmed.empty() || end != begin + trimmed.size() || errno == ERANGE)
    throw FFmpegException("'" + text + "' is not a valid " + kind + " value");
  return static_cast<TValue>(value);
}

}  // namespace

int StrToInt(const std::string& text) {
  const int64_t value = StrToInt64(text);
  if (value < INT32_MIN || value > INT32_MAX)
    throw FFmpegException("'" + text + "' is not a valid integer value");
  return static_cast<int>(value);
}

int64_t StrToInt64(const std::string& text) {
  return ParseWhole<int64_t>(
      text, [](const char* s, char** end) { return std::strtoll(s, end, 10); }, "integer");
}

double StrToFloat(const std::string& text) {
  return ParseWhole<double>(
      text, [](const char* s, char** end) { return std::strtod(s, end); }, "floating point");
}

long ReadCInteger(const char*& text) {
  char* end = nullptr;
  // Without digits strtol returns 0 and the pointer does not move.
  const long value = std::strtol(text, &end, 0);
  text = end;
  return value;
}

int64_t ParseTimeOption(const std::string& optionName, const std::string& value, bool isDuration) {
  int64_t microseconds = 0;
  if (av_parse_time(&microseconds, value.c_str(), isDuration ? 1 : 0) < 0)
    throw FFmpegException("Invalid " + std::string(isDuration ? "duration" : "date") +
                          " specification for " + optionName + ": " + value);
  return microseconds;
}

}  // namespace vexmora
