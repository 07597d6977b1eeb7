#include "profiles/output_names.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace vexmora {

namespace fs = std::filesystem;

namespace {

bool FileExists(const std::string& folder, const std::string& name) {
  std::error_code error;
  return fs::exists(fs::path(folder) / name, error);
}

bool EndsWith(const std::string& text, const std::string& ending) {
  return text.size() > ending.size() &&
         text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

}  // namespace

const std::vector<std::string>& ComposedOutputEndings() {
  static const std::vector<std::string> endings{"_psp.mp4",     "_ipod.mp4",     "_rv10.rm",
                                                "_vcd_pal.mpg", "_vcd_ntsc.mpg", "_vcd_auto.mpg",
                                                "_dvd_pal.mpg", "_dvd_ntsc.mpg", "_dvd_auto.mpg"};
  return endings;
}

std::string TemporaryOutputPath(const std::string& folder, const std::string& ext) {
  std::string name = TemporaryOutputPrefix + ext;
  for (int number = 1; FileExists(folder, name); ++number)
    name = TemporaryOutputPrefix + std::to_string(number) + ext;
  return (fs::path(folder) / name).string();
}

bool IsTemporaryOutputName(const std::string& name) {
  const std::string prefix = TemporaryOutputPrefix;
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  std::size_t at = prefix.size();
  if (at < name.size() && name[at] == '0') return false;
  while (at < name.size() && std::isdigit(static_cast<unsigned char>(name[at]))) ++at;
  const std::string ending = name.substr(at);
  const auto& composed = ComposedOutputEndings();
  if (std::find(composed.begin(), composed.end(), ending) != composed.end()) return true;
  constexpr std::size_t LongestExtension = 10;
  return ending.size() >= 2 && ending.size() <= LongestExtension + 1 && ending[0] == '.' &&
         std::all_of(ending.begin() + 1, ending.end(), [](char c) {
           return std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c));
         });
}

std::string OutputNameStem(const std::string& name) {
  for (const std::string& ending : ComposedOutputEndings())
    if (EndsWith(name, ending)) return name.substr(0, name.size() - ending.size());
  return fs::path(name).stem().string();
}

std::string FinalOutputName(const std::string& folder, const std::string& ext,
                            const std::string& inputFile, const std::string& keptName,
                            const TNameInList& nameInList) {
  if (!keptName.empty()) return OutputNameStem(keptName) + ext;

  const std::string stem = fs::path(inputFile).stem().string();
  auto taken = [&](const std::string& candidate) {
    return FileExists(folder, candidate) || (nameInList && nameInList(candidate)) ||
           IsTemporaryOutputName(candidate);
  };
  std::string name = stem + ext;
  for (int number = 1; taken(name); ++number) name = stem + "_" + std::to_string(number) + ext;
  return name;
}

}  // namespace vexmora
