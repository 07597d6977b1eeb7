#pragma once

#include <cstdarg>
#include <initializer_list>
#include <string>

namespace vexmora {

// Removes blanks, tabs and line breaks at both ends.
std::string TrimText(const std::string& text);
// ASCII letters to lower case; other bytes stay.
std::string LowerText(std::string text);
// printf into a string of any length, for the program's own fixed patterns
// only.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatTextV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
// Returns the text before the first `separator` (all of it when there is
// none); with `keepRest` the variable keeps only what follows the separator.
std::string SplitAtSeparator(std::string& text, const std::string& separator, bool keepRest);
// A text of the language file with its "%s" marks filled in order; marks
// beyond the values are left out. Never a printf format: a translated text
// may hold any mark.
std::string FillInText(const std::string& pattern, std::initializer_list<std::string> values);

}  // namespace vexmora
