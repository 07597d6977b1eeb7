/*
 * Reads file sizes and renders sizes and dates as text. A file time in Unix seconds becomes a
 * local day count in FileTimeToDateTime; DateTimeToText splits that into calendar fields and fills
 * a pattern with them. The day count already includes the local offset, so the splitting applies
 * no time zone of its own.
 */
#include "medialib/file_size_and_dates.h"

#include <cmath>
#include <ctime>
#include <filesystem>

#include "platform/text_utils.h"

namespace vexmora {

namespace {

constexpr double UnixEpochDateTime = 25569.0;  // 1970-01-01 in days since 1899-12-30
constexpr double SecondsPerDay = 86400.0;

struct TDateParts {
  int Year, Month, Day, Hour, Minute, Second, Millisecond;
};

// Civil date of a day count since 1970-01-01 (proleptic Gregorian calendar).
void CivilFromDays(int64_t days, int& year, int& month, int& day) {
  // Moves day 0 to 0000-03-01. With years starting in March the leap day falls at the end, so
  // month lengths follow one formula.
  days += 719468;
  // An era is 400 years, 146097 days. The adjustment makes the division round down for negative
  // days too.
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Months count from March as 0. Day 0 of 1970 gives year of era 369, day of year 306 and month
  // index 10, hence January 1, and the year is raised by one to 1970.
  const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

TDateParts SplitDateTime(double dateTime) {
  // Rounding to whole milliseconds before splitting lets a carry reach every field: 23:59:59.9996
  // becomes midnight of the next day, not a second of 60.
  const int64_t totalMs = std::llround((dateTime - UnixEpochDateTime) * SecondsPerDay * 1000.0);
  const int64_t msPerDay = 86400000;
  int64_t days = totalMs / msPerDay;
  int64_t msOfDay = totalMs % msPerDay;
  // Division truncates toward zero, so times before 1970 need a borrow: -1 ms becomes day -1 with
  // 86399999 ms, 23:59:59.999.
  if (msOfDay < 0) {
    msOfDay += msPerDay;
    --days;
  }
  TDateParts parts{};
  CivilFromDays(days, parts.Year, parts.Month, parts.Day);
  parts.Hour = static_cast<int>(msOfDay / 3600000);
  parts.Minute = static_cast<int>(msOfDay / 60000 % 60);
  parts.Second = static_cast<int>(msOfDay / 1000 % 60);
  parts.Millisecond = static_cast<int>(msOfDay % 1000);
  return parts;
}

}  // namespace

int64_t GetFileSize(const std::string& fileName) {
  std::error_code error;
  const auto fullName = std::filesystem::absolute(fileName, error);
  if (error) return -1;
  const auto size = std::filesystem::file_size(fullName, error);
  return error ? -1 : static_cast<int64_t>(size);
}

std::string SizeToText(int64_t bytes) {
  const auto value = static_cast<double>(bytes);
  // Each upper bound is inclusive: 1024 stays "1024 Byte" and 1048576 gives "1024.00 KB", while
  // 1536 gives "1.50 KB".
  if (bytes <= 1024) return FormatText("%d Byte", static_cast<int>(bytes));
  if (bytes <= 1048576) return FormatText("%.2f KB", value / 1024.0);
  if (bytes <= 1073741824) return FormatText("%.2f MB", value / 1048576.0);
  return FormatText("%.2f GB", value / 1073741824.0);
}

// The offset from UTC in force at the moment of the call, as a fraction of a day; one hour east is
// 3600 / 86400.
double LocalTimeOffset() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return static_cast<double>(local.tm_gmtoff) / SecondsPerDay;
}

double FileTimeToDateTime(int64_t unixSeconds) {
  return static_cast<double>(unixSeconds) / SecondsPerDay + UnixEpochDateTime + LocalTimeOffset();
}

std::string DateTimeToText(double dateTime, const std::string& pattern) {
  const TDateParts parts = SplitDateTime(dateTime);
  struct TToken {
    const char* Text;
    int Width;  // zero-padded to this many digits
    int TDateParts::*Field;
    int Modulo;
  };
  // The first match wins, so a longer token must stand before its shorter form; with "m" ahead of
  // "mm", May would print as "55". Minutes use "n" because "m" is the month.
  static const TToken tokens[] = {
      {"yyyy", 4, &TDateParts::Year, 0},   {"yy", 2, &TDateParts::Year, 100},
      {"mm", 2, &TDateParts::Month, 0},    {"m", 1, &TDateParts::Month, 0},
      {"dd", 2, &TDateParts::Day, 0},      {"d", 1, &TDateParts::Day, 0},
      {"hh", 2, &TDateParts::Hour, 0},     {"h", 1, &TDateParts::Hour, 0},
      {"nn", 2, &TDateParts::Minute, 0},   {"n", 1, &TDateParts::Minute, 0},
      {"ss", 2, &TDateParts::Second, 0},   {"s", 1, &TDateParts::Second, 0},
      {"zzz", 3, &TDateParts::Millisecond, 0}};
  std::string text;
  for (size_t i = 0; i < pattern.size();) {
    const TToken* match = nullptr;
    for (const TToken& token : tokens) {
      if (pattern.compare(i, std::char_traits<char>::length(token.Text), token.Text) == 0) {
        match = &token;
        break;
      }
    }
    if (match == nullptr) {
      text += pattern[i++];
      continue;
    }
    int value = parts.*(match->Field);
    // 2005 leaves 5, which the width of 2 then pads to "05".
    if (match->Modulo != 0) value %= match->Modulo;
    const std::string digits = std::to_string(value);
    // The width is a minimum: "d" prints 17 in full.
    if (static_cast<int>(digits.size()) < match->Width)
      text.append(static_cast<size_t>(match->Width) - digits.size(), '0');
    text += digits;
    i += std::char_traits<char>::length(match->Text);
  }
  return text;
}

}  // namespace vexmora
