#include "profiles/profile_store.h"

#include "platform/ini_file.h"
#include "profiles/profile_options.h"

namespace vexmora {

void TProfileStore::Load(const std::string& fileName, uint32_t key) {
  FFileName = fileName;
  FKey = key;
  FTable.Clear();
  FGroups.clear();
  FProfiles.clear();

  const TIniSnapshot file(fileName);
  int32_t group = 0;
  for (const std::string& section : file.ReadSections()) {
    const std::vector<std::string> keys = file.ReadSection(section);
    if (keys.size() < 2) continue;
    // The first key is the icon slot whatever its name.
    FGroups.push_back(
        {section, file.ReadInteger(section, keys.front(), 0), static_cast<int32_t>(keys.size())});
    for (std::size_t d = 1; d < keys.size(); ++d) {
      const std::string profile = DecodeProfileValue(file.ReadString(section, keys[d], {}), key);
      FProfiles.push_back({keys[d], ProfileImageIndex(profile)});
      FTable.SetCell(group, static_cast<int32_t>(d - 1),
                     MakeProfileCell(section, keys[d], profile));
    }
    ++group;
  }
}

void TProfileStore::WriteProfile(const std::string& section, const std::string& key,
                                 const std::string& profileString) const {
  TIniFile file(FFileName);
  if (!file.SectionExists(section)) file.WriteInteger(section, GroupImageKey, 0);
  file.WriteString(section, key, EncodeProfileValue(profileString, FKey));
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
  lists.SetItems(store.LoadedGroups(), store.LoadedProfiles());
  if (lists.Groups().empty() || lists.Profiles().empty() || profile1 < 0 || profile2 < 0) return;
  if (lists.SelectGroup(profile1)) lists.SelectProfile(profile2);
}

}  // namespace vexmora
