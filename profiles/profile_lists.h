#pragma once

// The profile table and the two profile lists a window shows: the groups and
// the profiles of the selected group. Plain data a list view displays; every
// window keeps its own TProfileLists over the one shared table.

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

class TProfileLists {
 public:
  explicit TProfileLists(const TProfileTable& table) : FTable(&table) {}

  const std::vector<TProfileGroupItem>& Groups() const { return FGroups; }
  const std::vector<TProfileItem>& Profiles() const { return FProfiles; }
  int32_t GroupIndex() const { return FGroupIndex; }      // -1 = none
  int32_t ProfileIndex() const { return FProfileIndex; }  // -1 = none

  // Replaces the entries and clears both selections; no change event.
  void SetItems(std::vector<TProfileGroupItem> groups, std::vector<TProfileItem> profiles);
  // The entries and selections of another window's lists.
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
  // Index of the group with this caption, -1 when there is none.
  int32_t FindGroup(const std::string& caption) const;

  // Called after the program or the user selected a group or a profile.
  std::function<void()> OnGroupChange;
  std::function<void()> OnProfileChange;

  // Bring the lists in line after a user-defined profile was saved, renamed
  // or deleted (the table is already changed). `groupExisted` says whether the
  // user-defined group had an entry before the save.
  void UpdateSaveAsProfile(bool groupExisted, const std::string& userGroup);
  void UpdateModifyProfile(int32_t index, const std::string& userGroup, const std::string& title);
  void UpdateDeleteProfile(int32_t index, const std::string& userGroup);

 private:
  bool ShowsGroup(int32_t group) const { return group >= 0 && FGroupIndex == group; }

  const TProfileTable* FTable;
  std::vector<TProfileGroupItem> FGroups;
  std::vector<TProfileItem> FProfiles;
  int32_t FGroupIndex = -1;
  int32_t FProfileIndex = -1;
};

}  // namespace vexmora
