#pragma once

#include <cstdint>
#include <string>

namespace vexmora {

// File sizes and file dates as the file information shows them.

// -1 when the file does not exist, else its size in bytes.
int64_t GetFileSize(const std::string& fileName);

// "1024 Byte", "1.50 KB", "2.00 MB", "1.00 GB".
std::string SizeToText(int64_t bytes);

// Date-time values count days since 1899-12-30, the fraction being the time of day.
double LocalTimeOffset();
double FileTimeToDateTime(int64_t unixSeconds);
// Patterns use yyyy, yy, mm, m, dd, d, hh, h, nn, n, ss, s and zzz; other
// characters are copied.
std::string DateTimeToText(double dateTime, const std::string& pattern);

}  // namespace vexmora
