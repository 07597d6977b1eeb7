#pragma once

#include <cstdint>
#include <string>

namespace vexmora {

// Reading option values. Texts that are not numbers raise FFmpegException
// with the same wording for every option.
int StrToInt(const std::string& text);
int64_t StrToInt64(const std::string& text);
double StrToFloat(const std::string& text);

// Reads a C integer at `text` ("0x" hexadecimal, a leading "0" octal) like
// strtol; returns the value and leaves `text` behind the digits.
long ReadCInteger(const char*& text);

// A duration ("t", "ss") or a date ("timestamp") in microseconds; a text the
// library cannot read raises "Invalid %s specification for %s: %s".
int64_t ParseTimeOption(const std::string& optionName, const std::string& value, bool isDuration);

}  // namespace vexmora
