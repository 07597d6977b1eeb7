#pragma once

// The readable source of the delivered profile file (profiles/data/
// VXMRA.source.ini) and its translation into profile strings.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace vexmora {

class ProfileSourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TProfileSource {
  std::string Title;
  std::string Caption;
  int32_t ImageIndex = 0;
  std::string Type;
  // Current selections in profile-string order.
  std::string Resolution, VideoEncoder, FrameRate, VideoBitRate;
  std::string SampleRate, AudioEncoder, Channels, AudioBitRate;
  // Choice lists, items separated by "|".
  std::string Resolutions, VideoEncoders, FrameRates, VideoBitRates;
  std::string SampleRates, AudioEncoders, AudioBitRates;
};

struct TProfileGroupSource {
  std::string Caption;
  int32_t ImageIndex = 0;
  std::vector<TProfileSource> Profiles;
};

// Reads the source file. Throws ProfileSourceError naming the first problem:
// a profile before any group, a missing key, a separator inside a field, a
// selection missing from its choice list, a title used twice.
std::vector<TProfileGroupSource> ReadProfileSource(const std::string& fileName);

// "Title||Caption||Image&Type@" selections "+" choice lists.
std::string MakeProfileString(const TProfileSource& profile);

// Writes the profile file: per group its section with "ii" first, then one
// scrambled value per profile. An existing file is replaced. False when the
// file cannot be written.
bool WriteProfileFile(const std::vector<TProfileGroupSource>& groups, const std::string& fileName);

}  // namespace vexmora
