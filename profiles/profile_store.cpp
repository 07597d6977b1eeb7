#include "profiles/profile_store.h"

#include "platform/ini_file.h"
#include "profiles/language_texts.h"
#include "profiles/output_type_check.h"
#include "profiles/profile_options.h"

namespace vexmora {

void TProfileStore::Load(const std::string& fileName, uint32_t key) {
  FFileName = fileName;
  FKey = key;
  FTable.Clear();
  FGroups.clear();
  FProfiles.clear();
  FWarnings.clear();

  const TIniSnapshot file(fileName);
  if (!file.Problem().empty()) FWarnings.push_back(file.Problem());
  const std::string& userGroup = LanguageTexts().Main.Userdefined;
  int32_t group = 0;
  for (const std::string& section : file.ReadSections()) {
    const std::vector<std::string> keys = file.ReadSection(section);
    if (keys.size() < 2) continue;
    int32_t row = 0;
    // The first key is the icon slot whatever its name.
    for (std::size_t d = 1; d < keys.size(); ++d) {
      std::string profile;
      int32_t imageIndex = 0;
      try {
        profile = DecodeProfileValue(file.ReadString(section, keys[d], {}), key);
        imageIndex = ProfileImageIndex(profile);
        if (section == userGroup) {
          if (std::string problem = ProfileStringProblem(profile); !problem.empty())
            throw ProfileFormatError(problem);
        }
      } catch (const ProfileFormatError& error) {
        if (section != userGroup) throw;
        FWarnings.push_back("The profile \"" + keys[d] + "\" of \"" + section +
                            "\" is damaged and was left out: " + error.what());
        continue;
      }
      // Whatever its group, a profile must write one file in the output folder.
      const TOutputProfileOptions options = ParseProfileOptions(MakeProfileCell(section, keys[d], profile));
      if (std::string problem = ProfileOutputProblem(options.FileFormats, options.Formats); !problem.empty()) {
        FWarnings.push_back("The profile \"" + keys[d] + "\" of \"" + section + "\" was left out: " + problem + ".");
        continue;
      }
      FProfiles.push_back({keys[d], imageIndex});
      FTable.SetCell(group, row++, MakeProfileCell(section, keys[d], profile));
    }
    if (row == 0) continue;  // every profile was left out
    FGroups.push_back({section, file.ReadInteger(section, keys.front(), 0), row + 1});
    ++group;
  }
  FTree.SetItems(FGroups, FProfiles);
}

bool TProfileStore::WriteProfile(const std::string& section, const std::string& key,
                                 const std::string& profileString) const {
  if (!ProfileStringProblem(profileString).empty() || ProfileTitle(profileString) != key) return false;
  TIniFile file(FFileName);
  if (!file.SectionExists(section)) file.WriteInteger(section, GroupImageKey, 0);
  file.WriteString(section, key, EncodeProfileValue(profileString, FKey));
  return true;
}

void TProfileStore::DeleteProfile(const std::string& section, const std::string& key) const {
  TIniFile(FFileName).DeleteKey(section, key);
}

bool TProfileStore::ProfileExists(const std::string& section, const std::string& key) const {
  return TIniFile(FFileName).ValueExists(section, key);
}

void GetProfileItems(TProfileStore& store, TProfileLists& lists, const std::string& fileName,
                     int32_t profile1, int32_t profile2) {
  store.Load(fileName);
  if (lists.Groups().empty() || lists.Profiles().empty() || profile1 < 0 || profile2 < 0) return;
  if (lists.SelectGroup(profile1)) lists.SelectProfile(profile2);
}

}  // namespace vexmora
