#pragma once

#include <string>
#include <vector>

namespace vexmora {

class TCustomFFmpeg;

// Which pass of the option translation a line of `ExtOptions` belongs to.
enum TExtOptionCategory { ocNewStream, ocPreset, ocCodec, ocSize, ocFilter, ocGeneral };

struct TExtOption {
  std::string Name;   // lower case
  std::string Value;  // as written
};

// "name=value" lines separated by line breaks or "<CRLF>".
std::vector<TExtOption> ParseExtOptions(const std::string& text);
TExtOptionCategory CategoryOf(const std::string& name);

// Hands every line of `category` to the engine's option dispatcher.
void ApplyExtOptions(TCustomFFmpeg& task, const std::string& text, TExtOptionCategory category);

}  // namespace vexmora
