#include "app/cli/profile_lookup.h"

#include <algorithm>
#include <numeric>

#include "platform/text_utils.h"
#include "profiles/profile_options.h"

namespace vexmora {

namespace {

std::size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> previous(b.size() + 1);
  std::iota(previous.begin(), previous.end(), 0);
  std::vector<std::size_t> current(b.size() + 1);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
    }
    std::swap(previous, current);
  }
  return previous[b.size()];
}

}  // namespace

std::vector<TProfileName> ProfileNames(const TProfileStore& store) {
  std::vector<TProfileName> names;
  const auto& groups = store.LoadedGroups();
  for (std::size_t group = 0; group < groups.size(); ++group) {
    for (int32_t row = 0; row < groups[group].KeyCount - 1; ++row) {
      const std::string& cell = store.Table().Cell(static_cast<int32_t>(group), row);
      if (cell.empty()) continue;
      const std::string title = SplitProfileCell(cell).Key;
      names.push_back({static_cast<int32_t>(group), row, title, groups[group].Caption + "/" + title});
    }
  }
  return names;
}

std::optional<TProfileName> FindProfile(const std::vector<TProfileName>& names, const std::string& wanted) {
  const std::string lower = LowerText(TrimText(wanted));
  for (const TProfileName& name : names)
    if (LowerText(name.Name) == lower) return name;
  std::optional<TProfileName> byTitle;
  for (const TProfileName& name : names) {
    if (LowerText(name.Title) != lower) continue;
    if (byTitle) return std::nullopt;  // more than one
    byTitle = name;
  }
  return byTitle;
}

std::vector<std::string> CloseProfileMatches(const std::vector<TProfileName>& names, const std::string& wanted,
                                             std::size_t limit) {
  const std::string lower = LowerText(TrimText(wanted));
  const std::string titlePart = lower.substr(lower.rfind('/') == std::string::npos ? 0 : lower.rfind('/') + 1);
  struct TCandidate {
    std::size_t Score;
    std::string Name;
  };
  std::vector<TCandidate> candidates;
  for (const TProfileName& name : names) {
    const std::string candidate = LowerText(name.Name);
    std::size_t score = EditDistance(lower, candidate);
    if (!titlePart.empty() && candidate.find(titlePart) != std::string::npos) score = 0;
    const std::size_t allowed = std::max<std::size_t>(3, lower.size() / 3);
    if (score <= allowed) candidates.push_back({score, name.Name});
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const TCandidate& a, const TCandidate& b) { return a.Score < b.Score; });
  std::vector<std::string> matches;
  for (const TCandidate& candidate : candidates) {
    if (matches.size() >= limit) break;
    matches.push_back(candidate.Name);
  }
  return matches;
}

}  // namespace vexmora
