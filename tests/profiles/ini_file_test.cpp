#include "platform/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/fixtures/temp_dir.h"
#include "tests/profiles/profile_test_support.h"

namespace vexmora::test {
namespace {

using Strings = std::vector<std::string>;
using namespace std::string_literals;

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
  const auto key = [](std::size_t i) { return std::string("k").append(std::to_string(i)); };
  for (std::size_t i = 0; i < values.size(); ++i) ASSERT_TRUE(file.WriteString("S", key(i), values[i]));
  for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(file.ReadString("S", key(i), "?"), values[i]) << i;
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

// Crash damage and hand edits that the reader cannot take: what can be read
// is used, the file says so, and the first rewrite keeps the whole damaged
// file beside it.
TEST(IniFile, ADamagedFileIsReadAroundItsDamageAndCopiedAsideBeforeItIsRewritten) {
  const std::string settings = "ThreadCount=3\nVideoOPP=/videos\nAutoCheckNewVer=0\n";
  struct TCase {
    const char* What;
    std::string Content;
    int FirstBadLine;
    bool ZeroBytes;
  } cases[] = {
      {"zero bytes in front", std::string(4096, '\0') + "[Options]\n" + settings, 1, true},
      {"zero bytes ending a line", "[Options]\n" + settings + "RunMode=2" + std::string(100, '\0') + "\n", 5, true},
      {"a line that is no key", "[Options]\nThreadCount 9\n" + settings, 2, false},
      {"UTF-16 with a zero unit", Utf16LeWithBom(u"[Options]\r\nThreadCount=3\r\nVideoOPP=/videos\r\n"
                                                 u"AutoCheckNewVer=0\r\nRun\0Mode=2\r\n"s), 5, true},
  };
  for (const TCase& test : cases) {
    TTempDir dir;
    const std::string path = dir.File("Options.kjs");
    WriteTextFile(path, test.Content);
    const TIniSnapshot snapshot(path);
    EXPECT_EQ(snapshot.State(), TIniState::Damaged) << test.What;
    EXPECT_EQ(snapshot.Problem().rfind(path + " is damaged: ", 0), 0u) << snapshot.Problem();
    EXPECT_NE(snapshot.Problem().find("the first is line " + std::to_string(test.FirstBadLine)), std::string::npos)
        << snapshot.Problem();
    EXPECT_EQ(snapshot.Problem().find("zero bytes") != std::string::npos, test.ZeroBytes) << test.What;
    EXPECT_EQ(snapshot.ReadInteger("Options", "ThreadCount", 0), 3) << test.What;
    EXPECT_EQ(snapshot.ReadString("Options", "VideoOPP", ""), "/videos") << test.What;
    EXPECT_FALSE(snapshot.ValueExists("Options", "RunMode")) << test.What;

    TIniFile file(path);
    ASSERT_TRUE(file.WriteInteger("Options", "profile1", 4)) << test.What;
    EXPECT_EQ(ReadTextFile(path + ".damaged"), test.Content) << test.What;
    const TIniSnapshot rewritten(path);
    EXPECT_EQ(rewritten.State(), TIniState::Whole) << test.What;
    EXPECT_EQ(rewritten.ReadBool("Options", "AutoCheckNewVer", true), false) << test.What;
    EXPECT_EQ(rewritten.ReadInteger("Options", "profile1", 0), 4) << test.What;
    // Whole now: later writes copy nothing more.
    ASSERT_TRUE(file.WriteInteger("Options", "profile2", 1));
    EXPECT_FALSE(std::filesystem::exists(path + ".damaged1")) << test.What;
    // Damaged again: an earlier copy is never overwritten.
    WriteTextFile(path, test.Content);
    ASSERT_TRUE(file.WriteInteger("Options", "profile2", 2));
    EXPECT_EQ(ReadTextFile(path + ".damaged1"), test.Content) << test.What;
  }
}

TEST(IniFile, AFileThatCannotBeReadGivesDefaultsAndIsNeverReplaced) {
  TTempDir dir;
  const std::string folder = dir.File("folder.ini");
  std::filesystem::create_directory(folder);
  const std::string fifo = dir.File("fifo.ini");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const auto& [path, why] : {std::pair{folder, std::string("it is a folder, not a file")},
                                  std::pair{fifo, std::string("it is not a regular file")}}) {
    const TIniSnapshot snapshot(path);  // a FIFO must not hold the reader
    EXPECT_EQ(snapshot.State(), TIniState::Unreadable) << path;
    EXPECT_EQ(snapshot.Problem(), path + " cannot be read: " + why + ".");
    EXPECT_TRUE(snapshot.ReadSections().empty());
    TIniFile file(path);
    EXPECT_EQ(file.ReadInteger("Options", "ThreadCount", 7), 7);
    EXPECT_FALSE(file.WriteInteger("Options", "ThreadCount", 2)) << path;
  }
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_EQ(TIniSnapshot(dir.File("missing.ini")).State(), TIniState::Missing);
  EXPECT_TRUE(TIniSnapshot(dir.File("missing.ini")).Problem().empty());
}

TEST(IniFile, WritesGoThroughASymbolicLinkToItsTargetAndKeepItsPermissions) {
  TTempDir dir;
  std::filesystem::create_directory(dir.File("dotfiles"));
  const std::string target = dir.File("dotfiles/vexmora-options");
  WriteTextFile(target, "[Options]\nThreadCount=3\n");
  chmod(target.c_str(), 0640);
  const std::string link = dir.File("Options.kjs");
  std::filesystem::create_symlink("dotfiles/vexmora-options", link);
  TIniFile file(link);
  ASSERT_TRUE(file.WriteString("Options", "VideoOPP", "/videos"));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(std::filesystem::read_symlink(link), "dotfiles/vexmora-options");
  EXPECT_EQ(ReadTextFile(target), "[Options]\nThreadCount=3\nVideoOPP=/videos\n");
  struct stat info {};
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  // Nothing is left beside the file but the file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("dotfiles")), {}), 1);
}

TEST(IniFile, TheDeliveredFilesReadWhole) {
  for (const char* path : {VEXMORA_TEST_PROFILE_FILE, VEXMORA_TEST_LANGUAGE_FILE}) {
    const TIniSnapshot snapshot(path);
    EXPECT_EQ(snapshot.State(), TIniState::Whole) << snapshot.Problem();
  }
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
