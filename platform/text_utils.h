#pragma once

#include <initializer_list>
#include <string>

namespace vexmora {

// Removes blanks, tabs and line breaks at both ends.
std::string TrimText(const std::string& text);
// ASCII letters to lower case; other bytes stay.
std::string LowerText(std::string text);
// A text of the language file with its "%s" marks filled in order; marks
// beyond the values are left out. Never a printf format: a translated text
// may hold any mark.
std::string FillInText(const std::string& pattern, std::initializer_list<std::string> values);

}  // namespace vexmora
