#pragma once

// INI files read and written one key at a time: every call opens the file,
// does its one thing and closes it again, so nothing is cached between calls
// and several readers and writers of the same file see each other's changes.
// A reader that needs many keys at one moment (a whole profile or language
// file) takes a TIniSnapshot instead, which reads the file once.
// Sections and keys keep their order in the file; a new key is appended at
// the end of its section, a new section at the end of the file. Section and
// key names compare without regard to ASCII case.
//
// A file that holds lines the reader cannot take (zero bytes left by a
// crash, lines that are no section, key or comment) is damaged: the rest is
// read, and before it is written again the whole file is copied to
// <file>.damaged. A file that cannot be read (no permission, a folder or FIFO
// in its place) reads as empty and is never written. Writes replace the file
// atomically, through a symbolic link to its target.
//
// Files are read as UTF-8 (with or without a byte-order mark) or as UTF-16
// little-endian with a byte-order mark, and always written back as UTF-8.
// A value that starts or ends with blanks is stored between double quotes,
// and one pair of surrounding double quotes is removed when a value is read.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vexmora {

enum class TIniState { Missing, Whole, Damaged, Unreadable };

// The content of an INI file as it was when the snapshot was taken.
class TIniSnapshot {
 public:
  // A missing or unreadable file gives an empty snapshot.
  explicit TIniSnapshot(const std::string& fileName);

  TIniState State() const { return FState; }
  // For the user, naming the file: why it is damaged or unreadable; empty
  // when it is whole or missing.
  const std::string& Problem() const { return FProblem; }

  // Section names in file order.
  std::vector<std::string> ReadSections() const;
  // Key names of one section in file order; empty when it does not exist.
  std::vector<std::string> ReadSection(const std::string& section) const;
  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& key) const;

  // A present key gives its value, also an empty one; a missing key gives
  // `defaultValue`.
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue) const;
  // A value that is not a decimal 32-bit integer gives `defaultValue`.
  int32_t ReadInteger(const std::string& section, const std::string& key,
                      int32_t defaultValue) const;
  // Any non-zero integer is true; a value that is no integer gives `defaultValue`.
  bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;

 private:
  struct TSection {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Values;  // key, value
  };
  const TSection* FindSection(const std::string& section) const;
  const std::string* FindValue(const std::string& section, const std::string& key) const;

  std::vector<TSection> FSections;
  TIniState FState = TIniState::Missing;
  std::string FProblem;
};

class TIniFile {
 public:
  explicit TIniFile(std::string fileName) : FFileName(std::move(fileName)) {}

  const std::string& FileName() const { return FFileName; }

  // Each read takes a fresh TIniSnapshot; see there.
  std::vector<std::string> ReadSections() const;
  std::vector<std::string> ReadSection(const std::string& section) const;
  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& key) const;
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue) const;
  int32_t ReadInteger(const std::string& section, const std::string& key,
                      int32_t defaultValue) const;
  bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;

  // Each write reads the file (a missing file counts as empty), changes one
  // key and replaces the file. False when the file cannot be written, or
  // could not be read.
  bool WriteString(const std::string& section, const std::string& key, const std::string& value);
  bool WriteInteger(const std::string& section, const std::string& key, int32_t value);
  bool WriteBool(const std::string& section, const std::string& key, bool value);
  // True also when the key did not exist.
  bool DeleteKey(const std::string& section, const std::string& key);

 private:
  std::string FFileName;
};

// Decimal 32-bit integer with an optional sign, as the INI readers accept it;
// false for anything else (blanks included).
bool ParseIniInteger(const std::string& text, int32_t& value);

// Conversions between UTF-8 and UTF-16 code units. Invalid UTF-8 sequences
// and unpaired surrogates become U+FFFD.
std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::u16string& text);

}  // namespace vexmora
