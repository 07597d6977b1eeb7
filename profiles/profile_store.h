#pragma once

// The profile file VXMRA.qzt: one INI section per profile group, its first key
// "ii" the group's icon index, every further key one profile whose value is
// the scrambled profile string. Read once into the profile table; afterwards
// only single keys are written or deleted.

#include <cstdint>
#include <string>
#include <vector>

#include "profiles/profile_lists.h"
#include "profiles/profile_scrambler.h"

namespace vexmora {

inline constexpr const char* ProfileFileName = "VXMRA.qzt";
inline constexpr const char* GroupImageKey = "ii";

class TProfileStore {
 public:
  TProfileStore() = default;
  TProfileStore(const TProfileStore&) = delete;  // the tree and the lists point at the table
  TProfileStore& operator=(const TProfileStore&) = delete;

  // Reads the whole file into the table, the loaded lists and the tree (every
  // window's lists then show all profiles, nothing selected). A missing file
  // or one without sections gives empty lists. Sections with fewer than two
  // keys make no group, so the columns stay contiguous. A damaged profile of
  // the user-defined group (language text Main/Userdefined) is left out with
  // a line in Warnings(), so one bad save cannot stop the program; in any
  // other group a value that is not hexadecimal or a profile whose image
  // index is not an integer throws ProfileFormatError.
  void Load(const std::string& fileName, uint32_t key = ProfileScrambleKey);
  // What loading left out, one line per profile.
  const std::vector<std::string>& Warnings() const { return FWarnings; }

  const std::string& FileName() const { return FFileName; }
  uint32_t Key() const { return FKey; }
  TProfileTable& Table() { return FTable; }
  const TProfileTable& Table() const { return FTable; }
  // The group entries in file order, and the profiles of all groups one
  // after another, as loading appends them.
  const std::vector<TProfileGroupItem>& LoadedGroups() const { return FGroups; }
  const std::vector<TProfileItem>& LoadedProfiles() const { return FProfiles; }
  // The groups and profiles every window shows, kept in step with the table.
  TProfileTree& Tree() { return FTree; }

  // Writes one profile string, scrambled, under (section, key). A section the
  // file does not hold yet is started with its "ii" key (0), so the profile
  // is not taken for the icon slot at the next start. A string that would
  // not read back (ProfileStringProblem) or whose title is not the key is
  // not written: false. A failed file write is not reported.
  bool WriteProfile(const std::string& section, const std::string& key,
                    const std::string& profileString) const;
  void DeleteProfile(const std::string& section, const std::string& key) const;
  bool ProfileExists(const std::string& section, const std::string& key) const;

 private:
  std::string FFileName;
  uint32_t FKey = ProfileScrambleKey;
  TProfileTable FTable;
  std::vector<TProfileGroupItem> FGroups;
  std::vector<TProfileItem> FProfiles;
  std::vector<std::string> FWarnings;
  TProfileTree FTree{FTable};
};

// Loads the file and fills `lists`, which are over the store's tree
// (GetProfileItems): the loaded entries, then
// the saved group `profile1` and profile `profile2` when both lists are
// non-empty, both indices are 0 or more and each is valid; otherwise nothing
// is selected and the profile list holds the profiles of all groups.
void GetProfileItems(TProfileStore& store, TProfileLists& lists, const std::string& fileName,
                     int32_t profile1, int32_t profile2);

}  // namespace vexmora
