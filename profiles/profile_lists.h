#pragma once

// The profile table, the profile tree over it that every window shows (the
// groups, and the profiles of each), and the two lists a window shows with
// its own selection. One tree is shared by the main window and both editors:
// a change of the user-defined group is made on it once, and every window's
// lists follow it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vexmora {

// The profile table `sgProfile`: column = group index, row = profile index in
// the group; each used cell holds "Section||Key||" and the profile string.
class TProfileTable {
 public:
  // Empty for a cell never set.
  const std::string& Cell(int32_t column, int32_t row) const;
  void SetCell(int32_t column, int32_t row, std::string cell);
  // Moves the cells below `row` up by one.
  void RemoveCell(int32_t column, int32_t row);
  int32_t ColumnCount() const { return static_cast<int32_t>(FColumns.size()); }
  void Clear() { FColumns.clear(); }

 private:
  std::vector<std::vector<std::string>> FColumns;
};

// An entry of the group list. KeyCount is the number of keys of the group's
// section including "ii", so the group holds KeyCount - 1 profiles.
struct TProfileGroupItem {
  std::string Caption;
  int32_t ImageIndex = 0;
  int32_t KeyCount = 0;

  bool operator==(const TProfileGroupItem&) const = default;
};

// An entry of the profile list.
struct TProfileItem {
  std::string Title;
  int32_t ImageIndex = 0;

  bool operator==(const TProfileItem&) const = default;
};

class TProfileLists;

// The groups and profiles of the one profile table, shared by every window's
// lists. Changes of the user-defined group are entered here after the table
// changed; each window's lists then follow (UpdateSaveAsProfile,
// UpdateModifyProfile, UpdateDeleteProfile) and call their OnTreeChange.
// The tree outlives every lists over it.
class TProfileTree {
 public:
  explicit TProfileTree(const TProfileTable& table) : FTable(&table) {}
  TProfileTree(const TProfileTree&) = delete;
  TProfileTree& operator=(const TProfileTree&) = delete;
  ~TProfileTree();

  const TProfileTable& Table() const { return *FTable; }
  const std::vector<TProfileGroupItem>& Groups() const { return FGroups; }
  // The profiles of all groups one after another, as loaded.
  const std::vector<TProfileItem>& AllProfiles() const { return FAllProfiles; }
  // The profiles of one group, from the table; empty for an index outside the list.
  std::vector<TProfileItem> ProfilesOf(int32_t group) const;
  // Index of the group with this caption, -1 when there is none.
  int32_t FindGroup(const std::string& caption) const;

  // The entries of a loaded profile file: every window's lists show all
  // profiles with nothing selected; no change event.
  void SetItems(std::vector<TProfileGroupItem> groups, std::vector<TProfileItem> profiles);

  // A user-defined profile was saved under a new title, renamed or deleted
  // (the table is already changed). `groupExisted` says whether the
  // user-defined group had an entry before the save.
  void SaveAsProfile(bool groupExisted, const std::string& userGroup);
  void ModifyProfile(int32_t index, const std::string& userGroup, const std::string& title);
  void DeleteProfile(int32_t index, const std::string& userGroup);

 private:
  friend class TProfileLists;
  void Attach(TProfileLists* lists) { FLists.push_back(lists); }
  void Detach(TProfileLists* lists);
  void ForEachLists(const std::function<void(TProfileLists&)>& follow);

  const TProfileTable* FTable;
  std::vector<TProfileGroupItem> FGroups;
  std::vector<TProfileItem> FAllProfiles;
  std::vector<TProfileLists*> FLists;
};

// One window's group list and profile list over the shared tree: its own
// selection and the profiles it shows.
class TProfileLists {
 public:
  explicit TProfileLists(TProfileTree& tree);
  TProfileLists(const TProfileLists&) = delete;
  TProfileLists& operator=(const TProfileLists&) = delete;
  ~TProfileLists();

  TProfileTree& Tree() { return *FTree; }
  const std::vector<TProfileGroupItem>& Groups() const { return FTree->Groups(); }
  const std::vector<TProfileItem>& Profiles() const { return FProfiles; }
  int32_t GroupIndex() const { return FGroupIndex; }      // -1 = none
  int32_t ProfileIndex() const { return FProfileIndex; }  // -1 = none

  // The selection of another window's lists over the same tree.
  void CopyFrom(const TProfileLists& other);

  // Selects a group, rebuilds the profile list from the table and selects its
  // first profile. False (nothing changes) for an index outside the list.
  bool SelectGroup(int32_t index);
  // False (nothing changes) for an index outside the list.
  bool SelectProfile(int32_t index);
  // Refills the profile list for the selected group and selects the first.
  void RebuildProfiles();

  // The table cell of the selected profile; empty when none is selected.
  std::string CurrentCell() const;
  int32_t FindGroup(const std::string& caption) const { return FTree->FindGroup(caption); }

  // Called after the program or the user selected a group or a profile.
  std::function<void()> OnGroupChange;
  std::function<void()> OnProfileChange;
  // Called after the lists followed a change of the tree (the window redraws).
  std::function<void()> OnTreeChange;

 private:
  friend class TProfileTree;
  // How the lists follow the tree; the tree's groups are already changed.
  void Reset();
  void UpdateSaveAsProfile(bool groupExisted, const std::string& userGroup);
  void UpdateModifyProfile(int32_t index, const std::string& userGroup, const std::string& title);
  // `group` is the user-defined group's index before the change.
  void UpdateDeleteProfile(int32_t index, int32_t group, bool groupRemoved);
  bool ShowsGroup(int32_t group) const { return group >= 0 && FGroupIndex == group; }

  TProfileTree* FTree;
  std::vector<TProfileItem> FProfiles;
  int32_t FGroupIndex = -1;
  int32_t FProfileIndex = -1;
};

}  // namespace vexmora
