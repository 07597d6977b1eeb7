#include "app/core/output_placement.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include "profiles/output_names.h"

namespace vexmora {

namespace fs = std::filesystem;

namespace {

constexpr int MaxSuffixTries = 100000;

// Renames without ever replacing: 0, or the errno of the failure (EEXIST
// when the name is taken). File systems without the no-replace rename get a
// hard link and an unlink, which cannot replace either.
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  if (link(from.c_str(), to.c_str()) != 0) return errno;
  unlink(from.c_str());
  return 0;
}

// The stem cut so that stem + suffix + ending fits a file name, at a
// character boundary of the UTF-8 text.
std::string FittingStem(std::string stem, std::size_t rest) {
  const std::size_t limit = NAME_MAX > rest ? NAME_MAX - rest : 1;
  if (stem.size() <= limit) return stem;
  stem.resize(limit);
  while (!stem.empty() && (static_cast<unsigned char>(stem.back()) & 0xC0) == 0x80) stem.pop_back();
  if (!stem.empty() && static_cast<unsigned char>(stem.back()) >= 0xC0) stem.pop_back();
  return stem;
}

}  // namespace

TPlacement PlaceOutput(const std::string& temporary, const std::string& folder, const std::string& name,
                       const std::function<bool(const std::string& name)>& usedByOthers) {
  const std::string stem = OutputNameStem(name);
  const std::string ending = name.substr(stem.size());
  bool shorten = false;
  int lastError = 0;
  for (int number = 0; number <= MaxSuffixTries; ++number) {
    std::string suffix;
    if (number > 0) suffix.append("_").append(std::to_string(number));
    const std::string candidate =
        (shorten ? FittingStem(stem, suffix.size() + ending.size()) : stem) + suffix + ending;
    if (number > 0 && usedByOthers && usedByOthers(candidate)) continue;
    const std::string target = (fs::path(folder) / candidate).string();
    lastError = RenameNoReplace(temporary, target);
    if (lastError == 0) return {true, candidate, target, {}};
    if (lastError == EEXIST) continue;
    if (lastError == ENAMETOOLONG && !shorten) {
      shorten = true;
      number = -1;  // start again with the shortened names
      continue;
    }
    break;
  }
  return {false, {}, temporary, std::strerror(lastError == 0 ? EEXIST : lastError)};
}

TPlacement LostOutput(const std::string& temporary) {
  return {false, {}, {}, "the converted file " + temporary + " is gone"};
}

std::string PlacementNote(const std::string& wanted, const TPlacement& placement) {
  if (!placement.Placed && placement.Path.empty()) return "Could not be saved as " + wanted + ": " + placement.Error + ".";
  if (!placement.Placed)
    return "Could not be saved as " + wanted + ": " + placement.Error + ". The output is kept as " + placement.Path;
  if (placement.Name != wanted) return "Saved as " + placement.Name + ": " + wanted + " was already there.";
  return {};
}

std::string WithTrailingSeparator(const std::string& folder) {
  return folder.empty() || folder.back() == '/' ? folder : folder + '/';
}

}  // namespace vexmora
