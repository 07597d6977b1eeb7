#pragma once

#include <string>

namespace vexmora {

// Removes blanks, tabs and line breaks at both ends.
std::string TrimText(const std::string& text);
// ASCII letters to lower case; other bytes stay.
std::string LowerText(std::string text);

}  // namespace vexmora
