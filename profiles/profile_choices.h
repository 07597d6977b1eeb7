#pragma once

// What the profile editor shows of a profile and how it stores a change: the
// choice lists of its boxes, the stored selections, their validation, and the
// profile string rebuilt from the boxes.

#include <cstdint>
#include <string>
#include <vector>

namespace vexmora {

// The items of the editor's choice boxes. Encoders are shown in upper case;
// empty resolution and frame-rate items are left out.
struct TProfileChoices {
  std::vector<std::string> Resolutions;
  std::vector<std::string> VideoEncoders;
  std::vector<std::string> FrameRates;
  std::vector<std::string> VideoBitRates;
  std::vector<std::string> SampleRates;
  std::vector<std::string> AudioEncoders;
  std::vector<std::string> AudioBitRates;

  // Audio-only profiles carry no video choices; the video group is disabled.
  bool VideoEnabled() const {
    return !Resolutions.empty() || !VideoEncoders.empty() || !FrameRates.empty() ||
           !VideoBitRates.empty();
  }
};
TProfileChoices ParseProfileChoices(const std::string& cell);

// The video bit-rate choices of a profile rated by a constant quality are
// "q<N>" items: the editor offers them as numbers in its quality box, and
// the bit-rate box stays empty (and the other way round).
struct TRateChoices {
  std::vector<std::string> BitRates;
  std::vector<std::string> Qualities;  // the numbers, without the "q"
  bool ByQuality() const { return !Qualities.empty(); }
};
TRateChoices SplitRateChoices(const std::vector<std::string>& videoBitRates);

// The eight selections as texts, as stored or as the boxes show them.
struct TProfileSelections {
  std::string Resolution;
  std::string VideoEncoder;
  std::string FrameRate;
  std::string VideoBitRate;
  std::string SampleRate;
  std::string AudioEncoder;
  int32_t Channels = 2;  // 1 or 2
  std::string AudioBitRate;

  bool operator==(const TProfileSelections&) const = default;
};
TProfileSelections ParseProfileSelections(const std::string& cell);

enum class TSelectionProblem { None, Resolution, FrameRate };
// Resolution "Original" or two integers joined by "*"; frame rate "Original"
// or a number above 0. Nothing is checked while the video group is disabled.
TSelectionProblem ValidateProfileSelections(const TProfileSelections& boxes, bool videoEnabled);

// The profile string of `cell` with its selections replaced by the boxes'
// texts: "Original" is stored as an empty field, encoders in lower case.
std::string ReplaceProfileSelections(const std::string& cell, const TProfileSelections& boxes);

}  // namespace vexmora
