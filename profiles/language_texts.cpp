#include "profiles/language_texts.h"

#include <filesystem>
#include <tuple>

#include "platform/ini_file.h"

namespace vexmora {

namespace {

// A folder name relative to the one it goes into, never leaving it.
bool IsFolderInside(const std::string& name) {
  const std::filesystem::path path(name);
  if (path.is_absolute() || name.find('\0') != std::string::npos) return false;
  for (const auto& part : path)
    if (part == "..") return false;
  return true;
}

}  // namespace

void ForEachLanguageText(TLanguageTexts& texts, const TLanguageTextVisitor& visit) {
#define VEXMORA_VISIT_TEXT(key, text) visit(sectionName, #key, text, section.key);
#define VEXMORA_VISIT_SECTION(type, member, name, keys) \
  {                                                     \
    const char* sectionName = name;                     \
    type& section = texts.member;                       \
    keys(VEXMORA_VISIT_TEXT)                            \
  }
  VEXMORA_LANGUAGE_SECTIONS(VEXMORA_VISIT_SECTION)
#undef VEXMORA_VISIT_SECTION
#undef VEXMORA_VISIT_TEXT
}

TLanguageTexts LoadLanguageTexts(const std::string& fileName, std::vector<std::string>* problems) {
  const TIniSnapshot file(fileName);
  TLanguageTexts texts;
  ForEachLanguageText(
      texts, [&file](const char* section, const char* key, const char* defaultText,
                     std::string& text) { text = file.ReadString(section, key, defaultText); });
  std::vector<std::string> found;
  if (!file.Problem().empty()) found.push_back(file.Problem());
  const TMainTexts defaults;
  for (auto [name, folder, fallback] : {std::tuple{"OutPutDir", &texts.Main.OutPutDir, &defaults.OutPutDir},
                                        std::tuple{"SnapshotDir", &texts.Main.SnapshotDir, &defaults.SnapshotDir}}) {
    if (IsFolderInside(*folder)) continue;
    found.push_back(fileName + ": Main/" + name + " \"" + *folder +
                    "\" must name a folder inside the documents folder; \"" + *fallback + "\" is used.");
    *folder = *fallback;
  }
  if (problems != nullptr) problems->insert(problems->end(), found.begin(), found.end());
  return texts;
}

std::string WithValue(std::string text, const std::string& value) {
  const auto at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

TLanguageTexts& LanguageTexts() {
  static TLanguageTexts texts;
  return texts;
}

}  // namespace vexmora
