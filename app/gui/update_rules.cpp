#include "app/gui/update_rules.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/ini_file.h"
#include "profiles/program_settings.h"

namespace vexmora {

namespace {

std::string Trimmed(const std::string& text) {
  const auto first = std::find_if_not(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
  const auto last = std::find_if_not(text.rbegin(), text.rend(), [](unsigned char c) { return std::isspace(c); });
  return first < last.base() ? std::string(first, last.base()) : std::string();
}

std::string WithoutTrailingSlash(std::string address) {
  while (!address.empty() && address.back() == '/') address.pop_back();
  return address;
}

}  // namespace

TUpdateAnswer JudgeUpdateAnswer(const std::string& body) {
  const std::string number = Trimmed(body);
  int64_t build = 0;
  const char* end = number.data() + number.size();
  const auto [stop, error] = std::from_chars(number.data(), end, build);
  if (number.empty() || error != std::errc() || stop != end) return TUpdateAnswer::Error;
  return build > ProgramBuildNumber ? TUpdateAnswer::Newer : TUpdateAnswer::Latest;
}

std::string UpdateServerBase(const std::string& settingsFile, const std::string& builtIn) {
  const std::string configured = Trimmed(TIniFile(settingsFile).ReadString(SettingsSection, UpdateServerKey, ""));
  return WithoutTrailingSlash(configured.empty() ? builtIn : configured);
}

std::string UpdateInfoAddress(const std::string& base) { return base + "/update/VXMRA.ini"; }

std::string DownloadPageAddress(const std::string& base) { return base + "/download.php?aid=0"; }

std::string ProductPageAddress(const std::string& base) {
  std::string address = base + "/vexmora.html";
  std::transform(address.begin(), address.end(), address.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return address;
}

}  // namespace vexmora
