#pragma once

// The texts of the conversion list's cells: durations, sizes and the
// elapsed/remaining times of a running file, and their readers.

#include <cstdint>
#include <string>

namespace vexmora {

// Whole seconds as "mm:ss" below an hour, else "h:mm:ss" (hours without
// leading zeros). Negative values count as 0.
std::string FormatDuration(int64_t seconds);

// The reverse of FormatDuration: a five-character text is minutes and
// seconds, a longer one hours (everything before the first colon), minutes
// and seconds. A part that is not a number counts as 0.
int64_t ParseDuration(const std::string& text);

double BytesToMiB(int64_t bytes);

// "%.2fMB" of a value in MiB, with the locale's decimal separator.
std::string SizeText(double mebibytes);
// The estimate shown before a run: "%.2fMB(E)".
std::string EstimatedSizeText(double mebibytes);

// A size cell without its last two characters read as a number; either
// decimal separator is accepted, anything else gives 0.
double ParseSizeText(const std::string& text);

// "elapsed/remaining": the elapsed time is the number of progress reports
// (one a second), the remaining time round(total / current * ticks - ticks)
// seconds, never below 0. "00:00/00:00" while current is 0.
std::string FormatTimesText(int64_t total, int64_t current, int64_t ticks);

}  // namespace vexmora
