/*
 * Checks the stored form of profile values: each UTF-16 unit is masked with bits of a running key
 * and written as four hex digits, and decoding with the same key gives the text back. A scrambled
 * unit also feeds the key for the next one, so one test works out masks by hand to reach a
 * character equal to its own mask. The last test compares the CRC-32 of files with that of bytes
 * in memory.
 */
#include "profiles/profile_scrambler.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ini_file.h"
#include "profiles/profile_options.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/profiles/profile_test_support.h"

namespace vexmora::test {
namespace {

TEST(ProfileScrambler, RoundTripsAnyText) {
  const std::string texts[] = {
      "", "A", ProfileStringOf(TProfileFields{}), "Ünïcødé 名前 😀", std::string(2000, 'x'),
  };
  const uint32_t keys[] = {ProfileScrambleKey, 0u, 0xFFFFFFFFu};
  for (uint32_t key : keys) {
    for (const std::string& text : texts) {
      const std::string hex = EncodeProfileValue(text, key);
      // The length follows UTF-16 units, not characters or UTF-8 bytes: the emoji is a surrogate
      // pair and takes eight digits.
      EXPECT_EQ(hex.size(), Utf8ToUtf16(text).size() * 4);
      EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
      EXPECT_EQ(DecodeProfileValue(hex, key), text) << key;
    }
  }
  EXPECT_EQ(EncodeProfileValue(""), "");
}

TEST(ProfileScrambler, CharacterEqualToTheKeyMaskIsStoredUnchanged) {
  // The first character's mask is bits 8 to 23 of the starting key.
  const uint32_t key = 0x00414200u;  // mask 0x4142
  const auto mask = static_cast<char16_t>((key >> 8) & 0xFFFF);
  const std::string text = Utf16ToUtf8(std::u16string{mask, u'b', mask});
  const std::string hex = EncodeProfileValue(text, key);
  // XOR with its own mask would turn the character into zero; it is stored as itself instead.
  EXPECT_EQ(hex.substr(0, 4), "4142");
  EXPECT_EQ(DecodeProfileValue(hex, key), text);

  // Also for a character further in, whatever the running key is by then.
  for (char16_t first = u'a'; first <= u'z'; ++first) {
    std::u16string units{first};
    uint32_t running = ProfileScrambleKey;
    const auto scrambled = static_cast<uint16_t>(first ^ static_cast<uint16_t>(running >> 8));
    running = (running + scrambled) * ProfileScrambleMult + ProfileScrambleAdd;
    // The second unit is set to the very mask it will meet, found by repeating the key step for
    // the first letter.
    units += static_cast<char16_t>(running >> 8);
    const std::string plain = Utf16ToUtf8(units);
    if (Utf8ToUtf16(plain) != units) continue;  // a lone surrogate cannot be UTF-8
    const std::string encoded = EncodeProfileValue(plain);
    EXPECT_EQ(Hex4ToStr(encoded.substr(4)), units.substr(1));
    EXPECT_EQ(DecodeProfileValue(encoded), plain);
  }
}

TEST(ProfileScrambler, SameTextAlwaysGivesTheSameHex) {
  const std::string text = ProfileStringOf(TProfileFields{});
  EXPECT_EQ(EncodeProfileValue(text), EncodeProfileValue(text));
  // Bits 8 to 23 are zero in both keys, so the first character comes out alike; the difference
  // starts with the second, once the key step has spread the low bits.
  EXPECT_NE(EncodeProfileValue(text, 1), EncodeProfileValue(text, 2));
}

TEST(ProfileScrambler, HexFormReadsEitherCaseAndRefusesMalformedText) {
  EXPECT_EQ(StrToHex4(u"A\u00e9\uffff"),
            "00410"
            "0E9FFFF");
  EXPECT_EQ(Hex4ToStr("0041ffFF"), (std::u16string{u'A', 0xFFFF}));
  EXPECT_THROW(Hex4ToStr("004"), ProfileFormatError);
  EXPECT_THROW(Hex4ToStr("00G1"), ProfileFormatError);
  // Eight characters make two full groups of four, so it is the characters that are refused here,
  // not the length.
  EXPECT_THROW(DecodeProfileValue("not hex!"), ProfileFormatError);
}

TEST(FileCRC32, StandardCheckValueAndMissingFile) {
  TTempDir dir;
  WriteTextFile(dir.File("check.txt"), "123456789");
  EXPECT_EQ(FileCRC32(dir.File("check.txt")), 0xCBF43926u);
  EXPECT_EQ(BytesCRC32("123456789"), 0xCBF43926u);
  // Longer than one read block.
  const std::string big(200000, 'q');
  WriteTextFile(dir.File("big.bin"), big);
  EXPECT_EQ(FileCRC32(dir.File("big.bin")), BytesCRC32(big));
  EXPECT_EQ(FileCRC32(dir.File("missing")), 0u);
}

}  // namespace
}  // namespace vexmora::test
