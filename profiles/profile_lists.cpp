#include "profiles/profile_lists.h"

#include <utility>

#include "profiles/profile_options.h"

namespace vexmora {

namespace {

const std::string EmptyCell;

bool InRange(int32_t index, std::size_t count) {
  return index >= 0 && static_cast<std::size_t>(index) < count;
}

void Notify(const std::function<void()>& handler) {
  if (handler) handler();
}

}  // namespace

const std::string& TProfileTable::Cell(int32_t column, int32_t row) const {
  if (!InRange(column, FColumns.size())) return EmptyCell;
  const auto& cells = FColumns[static_cast<std::size_t>(column)];
  return InRange(row, cells.size()) ? cells[static_cast<std::size_t>(row)] : EmptyCell;
}

void TProfileTable::SetCell(int32_t column, int32_t row, std::string cell) {
  if (column < 0 || row < 0) return;
  const auto col = static_cast<std::size_t>(column);
  const auto r = static_cast<std::size_t>(row);
  if (FColumns.size() <= col) FColumns.resize(col + 1);
  if (FColumns[col].size() <= r) FColumns[col].resize(r + 1);
  FColumns[col][r] = std::move(cell);
}

void TProfileTable::RemoveCell(int32_t column, int32_t row) {
  if (!InRange(column, FColumns.size())) return;
  auto& cells = FColumns[static_cast<std::size_t>(column)];
  if (InRange(row, cells.size())) cells.erase(cells.begin() + row);
}

void TProfileLists::SetItems(std::vector<TProfileGroupItem> groups,
                             std::vector<TProfileItem> profiles) {
  FGroups = std::move(groups);
  FProfiles = std::move(profiles);
  FGroupIndex = -1;
  FProfileIndex = -1;
}

void TProfileLists::CopyFrom(const TProfileLists& other) {
  FTable = other.FTable;
  FGroups = other.FGroups;
  FProfiles = other.FProfiles;
  FGroupIndex = -1;
  FProfileIndex = -1;
  if (SelectGroup(other.FGroupIndex)) SelectProfile(other.FProfileIndex);
}

bool TProfileLists::SelectGroup(int32_t index) {
  if (!InRange(index, FGroups.size())) return false;
  FGroupIndex = index;
  Notify(OnGroupChange);
  RebuildProfiles();
  return true;
}

bool TProfileLists::SelectProfile(int32_t index) {
  if (!InRange(index, FProfiles.size())) return false;
  FProfileIndex = index;
  Notify(OnProfileChange);
  return true;
}

void TProfileLists::RebuildProfiles() {
  FProfiles.clear();
  FProfileIndex = -1;
  if (!InRange(FGroupIndex, FGroups.size())) return;
  const int32_t count = FGroups[static_cast<std::size_t>(FGroupIndex)].KeyCount - 1;
  for (int32_t row = 0; row < count; ++row) {
    const std::string profile = SplitProfileCell(FTable->Cell(FGroupIndex, row)).ProfileString;
    FProfiles.push_back({ProfileTitle(profile), ProfileImageIndex(profile)});
  }
  SelectProfile(0);
}

std::string TProfileLists::CurrentCell() const {
  if (FGroupIndex < 0 || FProfileIndex < 0) return {};
  return FTable->Cell(FGroupIndex, FProfileIndex);
}

int32_t TProfileLists::FindGroup(const std::string& caption) const {
  for (std::size_t i = 0; i < FGroups.size(); ++i)
    if (FGroups[i].Caption == caption) return static_cast<int32_t>(i);
  return -1;
}

void TProfileLists::UpdateSaveAsProfile(bool groupExisted, const std::string& userGroup) {
  const int32_t group = FindGroup(userGroup);
  if (groupExisted && group >= 0) {
    ++FGroups[static_cast<std::size_t>(group)].KeyCount;
    SelectGroup(group);
    SelectProfile(static_cast<int32_t>(FProfiles.size()) - 1);
    return;
  }
  FProfiles.clear();
  FProfileIndex = -1;
  FGroups.push_back({userGroup, 0, 2});
  SelectGroup(static_cast<int32_t>(FGroups.size()) - 1);
}

void TProfileLists::UpdateModifyProfile(int32_t index, const std::string& userGroup,
                                        const std::string& title) {
  // A window showing another group has no entry of that profile to rename.
  if (ShowsGroup(FindGroup(userGroup)) && InRange(index, FProfiles.size()))
    FProfiles[static_cast<std::size_t>(index)].Title = title;
}

void TProfileLists::UpdateDeleteProfile(int32_t index, const std::string& userGroup) {
  const int32_t group = FindGroup(userGroup);
  if (group < 0) return;
  auto& item = FGroups[static_cast<std::size_t>(group)];
  const bool shown = ShowsGroup(group);
  if (shown) {
    if (!InRange(index, FProfiles.size())) return;
    FProfiles.erase(FProfiles.begin() + index);
    item.KeyCount = static_cast<int32_t>(FProfiles.size()) + 1;
  } else {
    // Another group is on display: only the count of the user group changes.
    --item.KeyCount;
  }

  if (item.KeyCount <= 1) {
    FGroups.erase(FGroups.begin() + group);
    if (FGroupIndex > group) --FGroupIndex;
    if (shown) {
      FGroupIndex = -1;
      SelectGroup(static_cast<int32_t>(FGroups.size()) - 1);
    }
    return;
  }
  if (shown) {
    FProfileIndex = -1;
    SelectProfile(InRange(index, FProfiles.size()) ? index : index - 1);
  }
}

}  // namespace vexmora
