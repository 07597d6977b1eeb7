/*
 * Keeps one shared, changeable set of defaults and the list operations on entries. New entries are
 * copied from the defaults, so later changes to the defaults leave existing entries alone.
 */
#include "profiles/out_file_set.h"

#include <stdexcept>
#include <utility>

namespace vexmora {

namespace {

// The index is unsigned, so a negative value converted to it becomes huge and is rejected too.
void CheckIndex(std::size_t index, std::size_t count) {
  if (index >= count) throw std::out_of_range("settings entry index out of range");
}

}  // namespace

TOutFileSet& DefaultOutFileSet() {
  static TOutFileSet defaults;
  return defaults;
}

// Assigns in place, so references to the defaults stay valid.
void ResetDefaultOutFileSet() { DefaultOutFileSet() = TOutFileSet{}; }

void SaveAsDefaultOutFileSet(const TOutFileSet& source) {
  TOutFileSet& defaults = DefaultOutFileSet();
  // Work happens on a full copy, so a field added to TOutFileSet is saved as a default unless it
  // is restored below.
  TOutFileSet saved = source;
  // What belongs to one file only stays as the defaults have it.
  saved.FileName = defaults.FileName;
  saved.OutputFileName = defaults.OutputFileName;
  saved.cbxProfile1ItemIndex = defaults.cbxProfile1ItemIndex;
  saved.cbxProfile2ItemIndex = defaults.cbxProfile2ItemIndex;
  saved.trcPreviewSelStart = defaults.trcPreviewSelStart;
  saved.trcPreviewSelEnd = defaults.trcPreviewSelEnd;
  saved.StartPositionFrames = defaults.StartPositionFrames;
  saved.chkCutClipChecked = defaults.chkCutClipChecked;
  defaults = std::move(saved);
}

TOutFileSet NewOutFileSet(const std::string& fileName, int32_t profile1, int32_t profile2) {
  // The clip and OutputFileName also come from the defaults.
  TOutFileSet entry = DefaultOutFileSet();
  entry.FileName = fileName;
  entry.cbxProfile1ItemIndex = profile1;
  entry.cbxProfile2ItemIndex = profile2;
  return entry;
}

TOutFileSet CopyOutFileSet(const TOutFileSet& source) {
  TOutFileSet copy = source;
  copy.OutputFileName.clear();
  return copy;
}

TOutFileSet& TOutFileSetList::operator[](std::size_t index) {
  CheckIndex(index, FItems.size());
  return *FItems[index];
}

const TOutFileSet& TOutFileSetList::operator[](std::size_t index) const {
  CheckIndex(index, FItems.size());
  return *FItems[index];
}

std::size_t TOutFileSetList::Add(TOutFileSet entry) {
  FItems.push_back(std::make_unique<TOutFileSet>(std::move(entry)));
  return FItems.size() - 1;
}

std::size_t TOutFileSetList::Insert(std::size_t index, TOutFileSet entry) {
  // One extra position is allowed for appending: with 3 entries, 0 to 3 pass and 4 throws.
  CheckIndex(index, FItems.size() + 1);
  FItems.insert(FItems.begin() + static_cast<std::ptrdiff_t>(index),
                std::make_unique<TOutFileSet>(std::move(entry)));
  return index;
}

void TOutFileSetList::Delete(std::size_t index) {
  CheckIndex(index, FItems.size());
  // Destroys the entry, so references to it dangle; later entries move down one index.
  FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(index));
}

void TOutFileSetList::Exchange(std::size_t first, std::size_t second) {
  CheckIndex(first, FItems.size());
  CheckIndex(second, FItems.size());
  // Swaps only the owning pointers: a held reference follows its entry to the new row.
  std::swap(FItems[first], FItems[second]);
}

}  // namespace vexmora
