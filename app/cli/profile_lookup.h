#pragma once

// Profiles by their "GROUP/TITLE" names, as the command line names them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "profiles/profile_store.h"

namespace vexmora {

struct TProfileName {
  int32_t Group = 0;
  int32_t Profile = 0;
  std::string Title;
  std::string Name;  // "GROUP/TITLE"
};

// Every profile in list order: the groups in file order, each group's
// profiles in order.
std::vector<TProfileName> ProfileNames(const TProfileStore& store);

// The profile named exactly (letter case aside), or a title that only one
// profile carries. Group captions may hold "/" themselves.
std::optional<TProfileName> FindProfile(const std::vector<TProfileName>& names, const std::string& wanted);

// Names close to an unknown one, closest first: those containing it (or its
// title part), then those within a few typing errors.
std::vector<std::string> CloseProfileMatches(const std::vector<TProfileName>& names,
                                             const std::string& wanted, std::size_t limit = 5);

}  // namespace vexmora
