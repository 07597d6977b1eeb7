#include "profiles/language_texts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/ini_file.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/profiles/profile_test_support.h"

namespace vexmora::test {
namespace {

std::map<std::string, int> KeysPerSection() {
  std::map<std::string, int> counts;
  TLanguageTexts texts;
  ForEachLanguageText(texts, [&](const char* section, const char*, const char*, std::string&) {
    ++counts[section];
  });
  return counts;
}

TEST(LanguageTexts, WithoutAFileEveryTextIsItsDefault) {
  TLanguageTexts texts = LoadLanguageTexts("/nonexistent/Languages/En.lang");
  int count = 0;
  ForEachLanguageText(
      texts, [&](const char* section, const char* key, const char* defaultText, std::string& text) {
        EXPECT_EQ(text, defaultText) << section << "/" << key;
        ++count;
      });
  EXPECT_EQ(count, 251);
  EXPECT_EQ(KeysPerSection(), (std::map<std::string, int>{{"AddFile", 4},
                                                          {"Dialog", 37},
                                                          {"Finished", 10},
                                                          {"Hint", 21},
                                                          {"Main", 59},
                                                          {"Options", 27},
                                                          {"OutputSettings", 60},
                                                          {"RunningMode", 4},
                                                          {"Saveas", 11},
                                                          {"Settings", 18}}));
  // A few texts whose exact form matters.
  EXPECT_EQ(texts.Options.Priority, "  Priority in converting background   ");
  EXPECT_EQ(texts.Dialog.SaveProfile,
            "The profile \" %s \" is Existing , do you want to overwrite it ?");
  EXPECT_EQ(texts.Dialog.DirectXVer,
            "The current version of DirectX installed on your computer is too low,\r\n\r\n you "
            "need to download and install version 9.0 or later");
  EXPECT_EQ(texts.Main.Userdefined, "User defined");
}

TEST(LanguageTexts, FileValuesReplaceDefaultsEmptyOnesIncluded) {
  TTempDir dir;
  const std::string path = dir.File("En.lang");
  WriteTextFile(path,
                "[Main]\nMenu_File=\nProfile=Profil :\n[Options]\nPriority=\"  Priorität  \"\n"
                "[Dialog]\nNotFlv=  trimmed  \n");
  const TLanguageTexts texts = LoadLanguageTexts(path);
  EXPECT_EQ(texts.Main.Menu_File, "");
  EXPECT_EQ(texts.Main.Profile, "Profil :");
  EXPECT_EQ(texts.Main.Output, "Output:");  // missing key
  EXPECT_EQ(texts.Options.Priority, "  Priorität  ");
  EXPECT_EQ(texts.Dialog.NotFlv, "trimmed");  // unquoted outer blanks are not kept
  EXPECT_EQ(texts.Finished.UserStop, "Users to stop conversion.");
}

// The two folder names go below the program's documents folder; a language
// file cannot send the outputs anywhere else.
TEST(LanguageTexts, FolderNamesThatWouldLeaveTheDocumentsFolderAreRefused) {
  TTempDir dir;
  const std::string path = dir.File("En.lang");
  struct TCase {
    std::string Value;
    bool Kept;
  } cases[] = {{"Ausgabe", true},  {"Videos/Converted", true}, {"/tmp/elsewhere", false},
               {"..", false},      {"../../../../outside", false}, {"a/../../b", false}};
  for (const TCase& test : cases) {
    WriteTextFile(path, "[Main]\nOutPutDir=" + test.Value + "\nSnapshotDir=" + test.Value + "\n");
    std::vector<std::string> problems;
    const TLanguageTexts texts = LoadLanguageTexts(path, &problems);
    EXPECT_EQ(texts.Main.OutPutDir, test.Kept ? test.Value : "OutPut") << test.Value;
    EXPECT_EQ(texts.Main.SnapshotDir, test.Kept ? test.Value : "Snapshot") << test.Value;
    ASSERT_EQ(problems.size(), test.Kept ? 0u : 2u) << test.Value;
    if (!test.Kept) {
      EXPECT_EQ(problems[0], path + ": Main/OutPutDir \"" + test.Value +
                                 "\" must name a folder inside the documents folder; \"OutPut\" is used.");
    }
  }
}

TEST(LanguageTexts, ALanguageFileThatCannotBeReadGivesTheDefaultsAndSaysWhy) {
  TTempDir dir;
  const std::string path = dir.File("En.lang");
  std::filesystem::create_directory(path);
  std::vector<std::string> problems;
  const TLanguageTexts texts = LoadLanguageTexts(path, &problems);
  EXPECT_EQ(texts.Main.Menu_File, TMainTexts().Menu_File);
  EXPECT_EQ(problems, std::vector<std::string>{path + " cannot be read: it is a folder, not a file."});
}

TEST(LanguageTexts, DeliveredEnglishFileHoldsTheDefaults) {
  TLanguageTexts texts = LoadLanguageTexts(VEXMORA_TEST_LANGUAGE_FILE);
  const TIniSnapshot file(VEXMORA_TEST_LANGUAGE_FILE);
  ForEachLanguageText(
      texts, [&](const char* section, const char* key, const char* defaultText, std::string& text) {
        EXPECT_EQ(text, defaultText) << section << "/" << key;
        if (std::string(key) != "DirectXVer") {
          EXPECT_TRUE(file.ValueExists(section, key)) << section << "/" << key;
        }
      });
}

}  // namespace
}  // namespace vexmora::test
