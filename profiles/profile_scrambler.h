#pragma once

// The reversible scrambling of the values in the profile file: every 16-bit
// character is mixed with a running key and the result is written as four
// upper-case hexadecimal digits.
//
// The key is a fixed project constant. Taking it from the executable's CRC-32
// would tie every profile file to one build of the program, and the file is
// generated at build time by a separate tool; the scrambling only keeps the
// file from being edited by hand casually, it is no protection.

#include <cstdint>
#include <string>

namespace vexmora {

inline constexpr uint32_t ProfileScrambleKey = 0x5A17C3E9u;
inline constexpr uint32_t ProfileScrambleMult = 0xA3C5u;  // below 2^16
inline constexpr uint32_t ProfileScrambleAdd = 0x1B2E7u;  // below 2^17

// CRC-32 (reflected, polynomial 0xEDB88320, initial value all ones, final
// complement) of a file's bytes; 0 when the file cannot be opened.
uint32_t FileCRC32(const std::string& path);
// The same over a block of bytes.
uint32_t BytesCRC32(const std::string& bytes);

// Four hexadecimal digits per 16-bit unit, most significant first.
std::string StrToHex4(const std::u16string& text);
// The reverse; either case of digits is read. Throws ProfileFormatError for a
// length that is not a multiple of four or a character that is no digit.
std::u16string Hex4ToStr(const std::string& hex);

// UTF-8 text to its scrambled hexadecimal form and back. Text holding the
// character U+0000 cannot be told apart from other text after scrambling and
// must not be encoded.
std::string EncodeProfileValue(const std::string& text, uint32_t key = ProfileScrambleKey);
std::string DecodeProfileValue(const std::string& hex, uint32_t key = ProfileScrambleKey);

}  // namespace vexmora
