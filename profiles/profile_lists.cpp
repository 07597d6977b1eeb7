#include "profiles/profile_lists.h"

#include <algorithm>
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

// ---- The shared tree ----

TProfileTree::~TProfileTree() {
  for (TProfileLists* lists : FLists) lists->FTree = nullptr;
}

std::vector<TProfileItem> TProfileTree::ProfilesOf(int32_t group) const {
  std::vector<TProfileItem> profiles;
  if (!InRange(group, FGroups.size())) return profiles;
  const int32_t count = FGroups[static_cast<std::size_t>(group)].KeyCount - 1;
  for (int32_t row = 0; row < count; ++row) {
    const std::string profile = SplitProfileCell(FTable->Cell(group, row)).ProfileString;
    profiles.push_back({ProfileTitle(profile), ProfileImageIndex(profile)});
  }
  return profiles;
}

int32_t TProfileTree::FindGroup(const std::string& caption) const {
  for (std::size_t i = 0; i < FGroups.size(); ++i)
    if (FGroups[i].Caption == caption) return static_cast<int32_t>(i);
  return -1;
}

void TProfileTree::SetItems(std::vector<TProfileGroupItem> groups, std::vector<TProfileItem> profiles) {
  FGroups = std::move(groups);
  FAllProfiles = std::move(profiles);
  for (TProfileLists* lists : FLists) lists->Reset();
}

void TProfileTree::SaveAsProfile(bool groupExisted, const std::string& userGroup) {
  const int32_t group = FindGroup(userGroup);
  if (groupExisted && group >= 0)
    ++FGroups[static_cast<std::size_t>(group)].KeyCount;
  else
    FGroups.push_back({userGroup, 0, 2});
  ForEachLists([&](TProfileLists& lists) { lists.UpdateSaveAsProfile(groupExisted && group >= 0, userGroup); });
}

void TProfileTree::ModifyProfile(int32_t index, const std::string& userGroup, const std::string& title) {
  ForEachLists([&](TProfileLists& lists) { lists.UpdateModifyProfile(index, userGroup, title); });
}

void TProfileTree::DeleteProfile(int32_t index, const std::string& userGroup) {
  const int32_t group = FindGroup(userGroup);
  if (group < 0) return;
  auto& item = FGroups[static_cast<std::size_t>(group)];
  if (!InRange(index, static_cast<std::size_t>(std::max(item.KeyCount - 1, 0)))) return;
  const bool groupRemoved = --item.KeyCount <= 1;
  if (groupRemoved) FGroups.erase(FGroups.begin() + group);
  ForEachLists([&](TProfileLists& lists) { lists.UpdateDeleteProfile(index, group, groupRemoved); });
}

void TProfileTree::Detach(TProfileLists* lists) { std::erase(FLists, lists); }

// A window may close while another follows (its handler runs code of its
// own): the windows are taken from a copy and skipped once gone.
void TProfileTree::ForEachLists(const std::function<void(TProfileLists&)>& follow) {
  const std::vector<TProfileLists*> windows = FLists;
  for (TProfileLists* lists : windows) {
    if (std::find(FLists.begin(), FLists.end(), lists) == FLists.end()) continue;
    follow(*lists);
    Notify(lists->OnTreeChange);
  }
}

// ---- One window's lists ----

TProfileLists::TProfileLists(TProfileTree& tree) : FTree(&tree), FProfiles(tree.AllProfiles()) {
  tree.Attach(this);
}

TProfileLists::~TProfileLists() {
  if (FTree != nullptr) FTree->Detach(this);
}

void TProfileLists::Reset() {
  FProfiles = FTree->AllProfiles();
  FGroupIndex = -1;
  FProfileIndex = -1;
}

void TProfileLists::CopyFrom(const TProfileLists& other) {
  if (other.FTree != FTree) {
    if (FTree != nullptr) FTree->Detach(this);
    FTree = other.FTree;
    if (FTree != nullptr) FTree->Attach(this);
  }
  FProfiles = other.FProfiles;
  FGroupIndex = -1;
  FProfileIndex = -1;
  if (SelectGroup(other.FGroupIndex)) SelectProfile(other.FProfileIndex);
}

bool TProfileLists::SelectGroup(int32_t index) {
  if (!InRange(index, Groups().size())) return false;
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
  FProfiles = FTree->ProfilesOf(FGroupIndex);
  FProfileIndex = -1;
  SelectProfile(0);
}

std::string TProfileLists::CurrentCell() const {
  if (FGroupIndex < 0 || FProfileIndex < 0) return {};
  return FTree->Table().Cell(FGroupIndex, FProfileIndex);
}

// Every window shows the saved profile: in its group, the last one.
void TProfileLists::UpdateSaveAsProfile(bool groupExisted, const std::string& userGroup) {
  if (groupExisted) {
    SelectGroup(FindGroup(userGroup));
    SelectProfile(static_cast<int32_t>(FProfiles.size()) - 1);
    return;
  }
  FProfiles.clear();
  FProfileIndex = -1;
  SelectGroup(static_cast<int32_t>(Groups().size()) - 1);
}

void TProfileLists::UpdateModifyProfile(int32_t index, const std::string& userGroup,
                                        const std::string& title) {
  // A window showing another group has no entry of that profile to rename.
  if (ShowsGroup(FindGroup(userGroup)) && InRange(index, FProfiles.size()))
    FProfiles[static_cast<std::size_t>(index)].Title = title;
}

void TProfileLists::UpdateDeleteProfile(int32_t index, int32_t group, bool groupRemoved) {
  const bool shown = ShowsGroup(group);
  if (shown && InRange(index, FProfiles.size())) FProfiles.erase(FProfiles.begin() + index);
  if (groupRemoved) {
    if (FGroupIndex > group) --FGroupIndex;
    if (shown) {
      FGroupIndex = -1;
      SelectGroup(static_cast<int32_t>(Groups().size()) - 1);
    }
    return;
  }
  if (shown) {
    FProfileIndex = -1;
    SelectProfile(InRange(index, FProfiles.size()) ? index : index - 1);
  }
}

}  // namespace vexmora
