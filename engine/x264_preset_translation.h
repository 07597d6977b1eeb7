#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vexmora {

using TOptionLine = std::pair<std::string, std::string>;

// Turns one line of a built-in encoder preset, written with the option names
// of older libx264 wrappers, into today's generic or libx264 options. An
// empty result means the line has no current counterpart.
std::vector<TOptionLine> TranslatePresetLine(const std::string& key, const std::string& value);

}  // namespace vexmora
