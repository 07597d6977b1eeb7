#pragma once

#include <string>
#include <vector>

namespace vexmora {

// One entry of a rate-control override: frames start..end get a fixed
// quantiser, or a quality factor when the quantiser is 0.
struct TRcOverride {
  int StartFrame = 0;
  int EndFrame = 0;
  int QScale = 0;
  float QualityFactor = 1.0f;
};

// "start,end,q/start,end,q/..."; raises "error parsing rc_override".
std::vector<TRcOverride> ParseRcOverride(const std::string& text);

// Arguments of a frame-hook option: split at "|" when there is one, else at
// blanks; runs of separators count as one; at most 255 arguments.
std::vector<std::string> SplitHookArguments(const std::string& value);

// A video filter chain as today's filters read it. "rotate=N", N a plain
// number, turns the picture by N degrees, as the option has always meant;
// today's rotate filter takes radians, so N becomes "N*PI/180". Every other
// part of the chain stays as it is.
std::string CurrentFilterChain(const std::string& chain);

}  // namespace vexmora
