#include "profiles/profile_scrambler.h"

#include <array>
#include <fstream>
#include <vector>

#include "platform/ini_file.h"
#include "profiles/profile_options.h"

namespace vexmora {

namespace {

constexpr std::size_t CrcBlockSize = 65521;

const std::array<uint32_t, 256>& CrcTable() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> entries{};
    for (uint32_t i = 0; i < entries.size(); ++i) {
      uint32_t crc = i;
      for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
      entries[i] = crc;
    }
    return entries;
  }();
  return table;
}

uint32_t UpdateCrc(uint32_t crc, const char* data, std::size_t size) {
  const auto& table = CrcTable();
  for (std::size_t i = 0; i < size; ++i)
    crc = table[(crc ^ static_cast<unsigned char>(data[i])) & 0xFF] ^ (crc >> 8);
  return crc;
}

uint16_t KeyMask(uint32_t key) { return static_cast<uint16_t>(key >> 8); }

uint32_t NextKey(uint32_t key, uint16_t unit) {
  return (key + unit) * ProfileScrambleMult + ProfileScrambleAdd;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

uint32_t BytesCRC32(const std::string& bytes) {
  return ~UpdateCrc(0xFFFFFFFFu, bytes.data(), bytes.size());
}

uint32_t FileCRC32(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return 0;
  std::vector<char> block(CrcBlockSize);
  uint32_t crc = 0xFFFFFFFFu;
  while (file) {
    file.read(block.data(), static_cast<std::streamsize>(block.size()));
    crc = UpdateCrc(crc, block.data(), static_cast<std::size_t>(file.gcount()));
  }
  return ~crc;
}

std::string StrToHex4(const std::u16string& text) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(text.size() * 4);
  for (char16_t unit : text)
    for (int shift = 12; shift >= 0; shift -= 4) hex += Digits[(unit >> shift) & 0xF];
  return hex;
}

std::u16string Hex4ToStr(const std::string& hex) {
  if (hex.size() % 4 != 0) throw ProfileFormatError("profile value of odd length: " + hex);
  std::u16string text;
  text.reserve(hex.size() / 4);
  for (std::size_t i = 0; i < hex.size(); i += 4) {
    unsigned unit = 0;
    for (std::size_t j = i; j < i + 4; ++j) {
      const int digit = HexDigit(hex[j]);
      if (digit < 0) throw ProfileFormatError("profile value is not hexadecimal: " + hex);
      unit = (unit << 4) | static_cast<unsigned>(digit);
    }
    text += static_cast<char16_t>(unit);
  }
  return text;
}

std::string EncodeProfileValue(const std::string& text, uint32_t key) {
  std::u16string stored;
  for (char16_t c : Utf8ToUtf16(text)) {
    const auto scrambled = static_cast<uint16_t>(c ^ KeyMask(key));
    key = NextKey(key, scrambled);
    // A unit that scrambles to zero is stored as it is; the reader sees it
    // cancel against the key and knows.
    stored += scrambled == 0 ? c : static_cast<char16_t>(scrambled);
  }
  return StrToHex4(stored);
}

std::string DecodeProfileValue(const std::string& hex, uint32_t key) {
  std::u16string text;
  for (char16_t unit : Hex4ToStr(hex)) {
    const auto plain = static_cast<uint16_t>(unit ^ KeyMask(key));
    if (plain == 0) {
      text += unit;
      key = NextKey(key, 0);
    } else {
      text += static_cast<char16_t>(plain);
      key = NextKey(key, unit);
    }
  }
  return Utf16ToUtf8(text);
}

}  // namespace vexmora
