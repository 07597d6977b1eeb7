#include "platform/ini_file.h"

// The packaged SimpleIni only provides the narrow-character class we use; its
// wide-character converter needs sources Debian does not ship.
#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include <charconv>

#include "platform/text_file.h"
#include "platform/text_utils.h"

namespace vexmora {

namespace {

constexpr char32_t ReplacementChar = 0xFFFD;

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  }
}

// Decodes one UTF-8 sequence at `pos` and advances past it.
char32_t NextUtf8(const std::string& text, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos++]);
  if (lead < 0x80) return lead;
  int extra = 0;
  char32_t c = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, c = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, c = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, c = lead & 0x07, minimum = 0x10000;
  } else {
    return ReplacementChar;
  }
  for (int i = 0; i < extra; ++i) {
    if (pos >= text.size()) return ReplacementChar;
    const auto next = static_cast<unsigned char>(text[pos]);
    if ((next & 0xC0) != 0x80) return ReplacementChar;
    c = (c << 6) | (next & 0x3F);
    ++pos;
  }
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return ReplacementChar;
  return c;
}

// UTF-16LE text with its byte-order mark becomes UTF-8; anything else is
// taken as UTF-8 already (SimpleIni skips a UTF-8 byte-order mark itself).
std::string ToUtf8(const std::string& bytes) {
  if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
      static_cast<unsigned char>(bytes[1]) != 0xFE)
    return bytes;
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                   (static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  return Utf16ToUtf8(units);
}

std::string TrimBlanks(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The lines the INI reader takes as they are; every other line (one that
// holds a zero byte, or is no section, key, comment or blank line) would be
// skipped by the reader and lost at the next write, so it is left out here
// and counted.
struct TReadableText {
  std::string Text;
  int LeftOut = 0;
  int FirstLeftOut = 0;  // its line number, from 1
  bool ZeroBytes = false;
};

// A line the reader takes: blank, a comment, a section header or key=value.
// Sets `endOfValue` when a value spreads over the lines up to that tag.
bool IsReadableLine(const std::string& trimmed, std::string& endOfValue) {
  if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') return true;
  if (trimmed[0] == '[') return trimmed.find(']') != std::string::npos;
  const auto equals = trimmed.find('=');
  if (equals == std::string::npos || equals == 0) return false;
  if (const std::string value = TrimBlanks(trimmed.substr(equals + 1)); value.rfind("<<<", 0) == 0)
    endOfValue = value.substr(3);
  return true;
}

TReadableText ReadableLines(const std::string& text) {
  TReadableText readable;
  std::string endOfValue;  // the closing tag of a value spread over lines
  int number = 0;
  auto keep = [&](const std::string& line) { readable.Text += line + '\n'; };
  auto leaveOut = [&] {
    if (readable.LeftOut++ == 0) readable.FirstLeftOut = number;
  };
  std::size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find('\0') != std::string::npos) {
      // Zero bytes ended what came before them on the line; a section
      // header after them starts anew (a crash that left zeros in front of
      // "[Options]" must not cost the keys below it their section).
      readable.ZeroBytes = true;
      leaveOut();
      const std::string tail = TrimBlanks(line.substr(line.find_last_of('\0') + 1));
      if (std::string none; !tail.empty() && tail[0] == '[' && IsReadableLine(tail, none)) keep(tail);
      continue;
    }
    if (!endOfValue.empty()) {
      if (TrimBlanks(line) == endOfValue) endOfValue.clear();
      keep(line);
    } else if (IsReadableLine(TrimBlanks(line), endOfValue)) {
      keep(line);
    } else {
      leaveOut();
    }
  }
  return readable;
}

class TIniDocument {
 public:
  // A missing file gives an empty document, an unreadable one too (and it
  // says so); a damaged one what could be read of it.
  explicit TIniDocument(const std::string& fileName)
      : FIni(/*a_bIsUtf8=*/true, /*a_bMultiKey=*/false, /*a_bMultiLine=*/true) {
    FIni.SetQuotes(true);
    FIni.SetSpaces(false);
    FBytes = ReadFileWhole(fileName);
    if (FBytes.State == TFileState::Unreadable) {
      FState = TIniState::Unreadable;
      FProblem = fileName + " cannot be read: " + FBytes.Error + ".";
      return;
    }
    if (FBytes.State == TFileState::Missing) return;
    const TReadableText readable = ReadableLines(ToUtf8(FBytes.Bytes));
    FIni.LoadData(readable.Text);
    FState = TIniState::Whole;
    if (readable.LeftOut == 0) return;
    FState = TIniState::Damaged;
    FProblem = fileName + " is damaged: " + std::to_string(readable.LeftOut) +
               (readable.LeftOut == 1 ? " line" : " lines") + " could not be read (the first is line " +
               std::to_string(readable.FirstLeftOut) + (readable.ZeroBytes ? ", zero bytes" : "") +
               "). The rest is used; before the file is written again it is copied to " + fileName +
               ".damaged.";
  }

  TIniState State() const { return FState; }
  const std::string& Problem() const { return FProblem; }

  // A file that could not be read is never replaced; one that was not read
  // whole is copied aside first, since the rewrite leaves out what could not
  // be read.
  bool Save(const std::string& fileName) {
    if (FState == TIniState::Unreadable) return false;
    if (FState == TIniState::Damaged && KeepDamagedCopy(fileName, FBytes.Bytes).empty()) return false;
    ProtectQuotedValues();
    std::string text;
    if (FIni.Save(text, /*a_bAddSignature=*/false) < 0) return false;
    if (!ReplaceFileContent(fileName, text)) return false;
    FState = TIniState::Whole;
    FProblem.clear();
    return true;
  }

  // The unnamed section holds keys before the first section header.
  std::vector<std::string> Sections(bool withUnnamed = false) const {
    CSimpleIniA::TNamesDepend names;
    FIni.GetAllSections(names);
    return InLoadOrder(names, /*skipEmpty=*/!withUnnamed);
  }

  std::vector<std::string> Keys(const std::string& section) const {
    CSimpleIniA::TNamesDepend names;
    FIni.GetAllKeys(section.c_str(), names);
    return InLoadOrder(names, /*skipEmpty=*/false);
  }

  const char* Value(const std::string& section, const std::string& key) const {
    return FIni.GetValue(section.c_str(), key.c_str(), nullptr);
  }

  bool SetValue(const std::string& section, const std::string& key, const std::string& value) {
    return FIni.SetValue(section.c_str(), key.c_str(), value.c_str()) >= 0;
  }

  void DeleteKey(const std::string& section, const std::string& key) {
    FIni.Delete(section.c_str(), key.c_str(), /*bRemoveEmpty=*/false);
  }

 private:
  static std::vector<std::string> InLoadOrder(CSimpleIniA::TNamesDepend& names, bool skipEmpty) {
    names.sort(CSimpleIniA::Entry::LoadOrder());
    std::vector<std::string> result;
    for (const auto& name : names) {
      if (skipEmpty && *name.pItem == '\0') continue;
      result.emplace_back(name.pItem);
    }
    return result;
  }

  // SimpleIni quotes values with outer blanks itself; a value that already
  // starts and ends with a double quote needs one more pair, or reading it
  // back would strip its own. Done for every value, since reading the file
  // removed the pair each of them had.
  void ProtectQuotedValues() {
    for (const std::string& section : Sections(/*withUnnamed=*/true)) {
      for (const std::string& key : Keys(section)) {
        const std::string value = Value(section, key);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
          FIni.SetValue(section.c_str(), key.c_str(), ('"' + value + '"').c_str());
      }
    }
  }

  CSimpleIniA FIni;
  TFileBytes FBytes;
  TIniState FState = TIniState::Missing;
  std::string FProblem;
};

// Section and key names compare without regard to ASCII case.
bool SameName(const std::string& a, const std::string& b) { return LowerText(a) == LowerText(b); }

}  // namespace

bool ParseIniInteger(const std::string& text, int32_t& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;  // from_chars takes only '-'
  if (first == last || *first == '+') return false;
  int32_t parsed = 0;
  const auto [end, error] = std::from_chars(first, last, parsed);
  if (error != std::errc() || end != last) return false;
  value = parsed;
  return true;
}

TIniSnapshot::TIniSnapshot(const std::string& fileName) {
  const TIniDocument document(fileName);
  FState = document.State();
  FProblem = document.Problem();
  for (const std::string& section : document.Sections()) {
    TSection entry{section, {}};
    for (const std::string& key : document.Keys(section))
      entry.Values.emplace_back(key, document.Value(section, key));
    FSections.push_back(std::move(entry));
  }
}

const TIniSnapshot::TSection* TIniSnapshot::FindSection(const std::string& section) const {
  for (const TSection& entry : FSections)
    if (SameName(entry.Name, section)) return &entry;
  return nullptr;
}

const std::string* TIniSnapshot::FindValue(const std::string& section,
                                           const std::string& key) const {
  const TSection* entry = FindSection(section);
  if (entry == nullptr) return nullptr;
  for (const auto& [name, value] : entry->Values)
    if (SameName(name, key)) return &value;
  return nullptr;
}

std::vector<std::string> TIniSnapshot::ReadSections() const {
  std::vector<std::string> names;
  for (const TSection& entry : FSections) names.push_back(entry.Name);
  return names;
}

std::vector<std::string> TIniSnapshot::ReadSection(const std::string& section) const {
  std::vector<std::string> keys;
  if (const TSection* entry = FindSection(section))
    for (const auto& value : entry->Values) keys.push_back(value.first);
  return keys;
}

bool TIniSnapshot::SectionExists(const std::string& section) const {
  return FindSection(section) != nullptr;
}

bool TIniSnapshot::ValueExists(const std::string& section, const std::string& key) const {
  return FindValue(section, key) != nullptr;
}

std::string TIniSnapshot::ReadString(const std::string& section, const std::string& key,
                                     const std::string& defaultValue) const {
  const std::string* value = FindValue(section, key);
  return value != nullptr ? *value : defaultValue;
}

int32_t TIniSnapshot::ReadInteger(const std::string& section, const std::string& key,
                                  int32_t defaultValue) const {
  int32_t value = defaultValue;
  return ParseIniInteger(ReadString(section, key, {}), value) ? value : defaultValue;
}

bool TIniSnapshot::ReadBool(const std::string& section, const std::string& key,
                            bool defaultValue) const {
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

std::vector<std::string> TIniFile::ReadSections() const {
  return TIniSnapshot(FFileName).ReadSections();
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
  return TIniSnapshot(FFileName).ReadSection(section);
}

bool TIniFile::SectionExists(const std::string& section) const {
  return TIniSnapshot(FFileName).SectionExists(section);
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
  return TIniSnapshot(FFileName).ValueExists(section, key);
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
  return TIniSnapshot(FFileName).ReadString(section, key, defaultValue);
}

int32_t TIniFile::ReadInteger(const std::string& section, const std::string& key,
                              int32_t defaultValue) const {
  return TIniSnapshot(FFileName).ReadInteger(section, key, defaultValue);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key,
                        bool defaultValue) const {
  return TIniSnapshot(FFileName).ReadBool(section, key, defaultValue);
}

bool TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  TIniDocument document(FFileName);
  return document.SetValue(section, key, value) && document.Save(FFileName);
}

bool TIniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
  return WriteString(section, key, std::to_string(value));
}

bool TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  return WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::DeleteKey(const std::string& section, const std::string& key) {
  TIniDocument document(FFileName);
  if (document.Value(section, key) == nullptr) return true;
  document.DeleteKey(section, key);
  return document.Save(FFileName);
}

std::u16string Utf8ToUtf16(const std::string& text) {
  std::u16string result;
  result.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) AppendUtf16(result, NextUtf8(text, pos));
  return result;
}

std::string Utf16ToUtf8(const std::u16string& text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = ReplacementChar;
    }
    AppendUtf8(result, c);
  }
  return result;
}

}  // namespace vexmora
