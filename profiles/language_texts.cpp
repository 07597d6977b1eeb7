#include "profiles/language_texts.h"

#include "platform/ini_file.h"

namespace vexmora {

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

TLanguageTexts LoadLanguageTexts(const std::string& fileName) {
  const TIniSnapshot file(fileName);
  TLanguageTexts texts;
  ForEachLanguageText(
      texts, [&file](const char* section, const char* key, const char* defaultText,
                     std::string& text) { text = file.ReadString(section, key, defaultText); });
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
