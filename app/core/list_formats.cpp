/*
 * Turns seconds and mebibytes into cell text and reads such text back. The formatters share two
 * small number writers; the readers cut parts out at positions counted from the colon or the end
 * and accept a number only when it fills its whole part. Bad text is not reported: it yields 0,
 * which a caller cannot tell from a real zero.
 */
#include "app/core/list_formats.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace vexmora {

namespace {

std::string TwoDigits(int64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%02lld", static_cast<long long>(value));
  return text;
}

int64_t NumberOr0(const std::string& text) {
  int64_t value = 0;
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(text.data(), last, value);
  return error == std::errc() && end == last ? value : 0;
}

std::string MiBText(double mebibytes, const char* suffix) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", mebibytes);
  return text + std::string(suffix);
}

}  // namespace

std::string FormatDuration(int64_t seconds) {
  seconds = std::max<int64_t>(seconds, 0);
  const int64_t minutes = seconds / 60;
  if (minutes < 60) return TwoDigits(minutes) + ":" + TwoDigits(seconds % 60);
  return std::to_string(minutes / 60) + ":" + TwoDigits(minutes % 60) + ":" + TwoDigits(seconds % 60);
}

int64_t ParseDuration(const std::string& text) {
  if (text.size() == 5) return NumberOr0(text.substr(0, 2)) * 60 + NumberOr0(text.substr(3, 2));
  const auto colon = text.find(':');
  // "mm:ss" must follow the colon, so the shortest length is colon + 6; with less, a substr below
  // could start past the end and throw. "1:02:05" has its colon at 1 and gives 3600 + 120 + 5 =
  // 3725.
  if (colon == std::string::npos || text.size() < colon + 6) return 0;
  return NumberOr0(text.substr(0, colon)) * 3600 + NumberOr0(text.substr(colon + 1, 2)) * 60 +
         NumberOr0(text.substr(colon + 4, 2));
}

double BytesToMiB(int64_t bytes) { return static_cast<double>(bytes) / 1024.0 / 1024.0; }

std::string SizeText(double mebibytes) { return MiBText(mebibytes, "MB"); }

std::string EstimatedSizeText(double mebibytes) { return MiBText(mebibytes, "MB(E)"); }

double ParseSizeText(const std::string& text) {
  if (text.size() <= 2) return 0.0;
  std::string number = text.substr(0, text.size() - 2);
  // from_chars takes only a point, whatever the locale. "12,50MB" reads as 12.5, while
  // "12.50MB(E)" leaves "12.50MB(" and gives 0.
  std::replace(number.begin(), number.end(), ',', '.');
  double value = 0.0;
  const char* last = number.data() + number.size();
  const auto [end, error] = std::from_chars(number.data(), last, value);
  return error == std::errc() && end == last ? value : 0.0;
}

std::string FormatTimesText(int64_t total, int64_t current, int64_t ticks) {
  if (current <= 0) return "00:00/00:00";
  const double ratio = static_cast<double>(total) / static_cast<double>(current);
  // With total 1000, current 250 and 10 ticks the ratio is 4, so 40 - 10 = 30 seconds remain and
  // the text is "00:10/00:30".
  const double remaining = std::round(ratio * static_cast<double>(ticks) - static_cast<double>(ticks));
  return FormatDuration(ticks) + "/" + FormatDuration(static_cast<int64_t>(std::max(remaining, 0.0)));
}

}  // namespace vexmora
