#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fixtures/temp_dir.h"
#include "tests/profiles/profile_test_support.h"

namespace vexmora::test {
namespace {

using Strings = std::vector<std::string>;

std::string Utf16LeWithBom(const std::u16string& text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

TEST(IniFile, KeepsSectionAndKeyOrderAndAppendsNewKeysAtTheEnd) {
  TTempDir dir;
  const std::string path = dir.File("order.ini");
  WriteTextFile(path, "[Zeta]\nb=1\na=2\n[Alpha]\nz=3\n");
  TIniFile file(path);

  ASSERT_TRUE(file.WriteString("Zeta", "0new", "x"));
  ASSERT_TRUE(file.WriteString("Middle", "k", "v"));
  ASSERT_TRUE(file.WriteString("Zeta", "b", "changed"));

  EXPECT_EQ(file.ReadSections(), (Strings{"Zeta", "Alpha", "Middle"}));
  EXPECT_EQ(file.ReadSection("Zeta"), (Strings{"b", "a", "0new"}));
  EXPECT_EQ(file.ReadString("Zeta", "b", "?"), "changed");
  EXPECT_EQ(file.ReadString("Alpha", "z", "?"), "3");
}

TEST(IniFile, PresentEmptyValueStaysEmptyAndMissingKeyGivesDefault) {
  TTempDir dir;
  const std::string path = dir.File("values.ini");
  WriteTextFile(path, "[S]\nempty=\nKey=value\n");
  const TIniFile file(path);
  EXPECT_EQ(file.ReadString("S", "empty", "default"), "");
  EXPECT_EQ(file.ReadString("S", "missing", "default"), "default");
  EXPECT_EQ(file.ReadString("s", "KEY", "default"), "value");  // names ignore case
  EXPECT_TRUE(file.ValueExists("S", "empty"));
  EXPECT_FALSE(file.ValueExists("S", "missing"));
  EXPECT_TRUE(TIniFile(dir.File("absent.ini")).ReadSections().empty());
}

TEST(IniFile, ValuesRoundTripWithOuterBlanksQuotesAndLineBreaks) {
  TTempDir dir;
  TIniFile file(dir.File("roundtrip.ini"));
  const Strings values{"  two blanks in front",
                       "blank behind ",
                       "\"quoted\"",
                       "say \"hi\"",
                       "a=b;c#d",
                       "first\nsecond",
                       "Ünïcødé 名前",
                       ""};
  for (std::size_t i = 0; i < values.size(); ++i)
    ASSERT_TRUE(file.WriteString("S", "k" + std::to_string(i), values[i]));
  for (std::size_t i = 0; i < values.size(); ++i)
    EXPECT_EQ(file.ReadString("S", "k" + std::to_string(i), "?"), values[i]) << i;
}

TEST(IniFile, ReadsUtf16LittleEndianWithByteOrderMarkAndWritesUtf8) {
  TTempDir dir;
  const std::string path = dir.File("wide.ini");
  WriteTextFile(path, Utf16LeWithBom(u"[Options]\r\nVideoOPP=C:\\Vidéos\r\nThreadCount=4\r\n"));
  TIniFile file(path);
  EXPECT_EQ(file.ReadString("Options", "VideoOPP", ""), "C:\\Vidéos");

  ASSERT_TRUE(file.WriteInteger("Options", "profile1", 3));
  const std::string written = ReadTextFile(path);
  EXPECT_NE(static_cast<unsigned char>(written[0]), 0xFF);
  EXPECT_NE(written.find("VideoOPP=C:\\Vidéos"), std::string::npos);
  EXPECT_EQ(file.ReadInteger("Options", "ThreadCount", 0), 4);
  EXPECT_EQ(file.ReadInteger("Options", "profile1", 0), 3);
}

TEST(IniFile, SnapshotKeepsTheContentOfItsMoment) {
  TTempDir dir;
  const std::string path = dir.File("snapshot.ini");
  WriteTextFile(path, "[S]\nk=old\n");
  const TIniSnapshot before(path);
  TIniFile(path).WriteString("S", "k", "new");
  EXPECT_EQ(before.ReadString("s", "K", "?"), "old");
  EXPECT_EQ(TIniSnapshot(path).ReadString("S", "k", "?"), "new");
}

TEST(IniFile, IntegersAndBooleans) {
  TTempDir dir;
  const std::string path = dir.File("numbers.ini");
  WriteTextFile(path,
                "[N]\ntwo=2\nzero=0\nminus=-5\nplus=+7\ntext=abc\nmixed=12abc\nhuge=99999999999\n");
  const TIniFile file(path);
  struct TCase {
    const char* Key;
    int32_t Integer;  // with default 42
    bool Boolean;     // with default true
  };
  const TCase cases[] = {{"two", 2, true},   {"zero", 0, false},   {"minus", -5, true},
                         {"plus", 7, true},  {"text", 42, true},   {"mixed", 42, true},
                         {"huge", 42, true}, {"missing", 42, true}};
  for (const TCase& c : cases) {
    EXPECT_EQ(file.ReadInteger("N", c.Key, 42), c.Integer) << c.Key;
    EXPECT_EQ(file.ReadBool("N", c.Key, true), c.Boolean) << c.Key;
  }
  EXPECT_FALSE(file.ReadBool("N", "text", false));
}

TEST(IniFile, DeleteKeyKeepsTheRestAndAFailedWriteReportsFalse) {
  TTempDir dir;
  const std::string path = dir.File("delete.ini");
  WriteTextFile(path, "[S]\na=1\nb=2\nc=3\n");
  TIniFile file(path);
  ASSERT_TRUE(file.DeleteKey("S", "b"));
  ASSERT_TRUE(file.DeleteKey("S", "not there"));
  EXPECT_EQ(file.ReadSection("S"), (Strings{"a", "c"}));
  EXPECT_TRUE(file.SectionExists("S"));

  TIniFile nowhere(dir.File("no/such/folder/x.ini"));
  EXPECT_FALSE(nowhere.WriteString("S", "k", "v"));
}

TEST(IniFile, Utf16ConversionsHandleSurrogatesAndBadInput) {
  EXPECT_EQ(Utf8ToUtf16("a\xC3\xA9\xF0\x9F\x98\x80"),
            (std::u16string{u'a', 0x00E9, 0xD83D, 0xDE00}));
  EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', 0x00E9, 0xD83D, 0xDE00}), "a\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8ToUtf16("\xFF"), std::u16string(1, char16_t{0xFFFD}));
  EXPECT_EQ(Utf8ToUtf16("\xC3"), std::u16string(1, char16_t{0xFFFD}));
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t{0xD800})), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace vexmora::test
