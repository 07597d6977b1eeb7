#include "app/core/folder_scan.h"

#include <fnmatch.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "platform/text_utils.h"

namespace vexmora {

namespace fs = std::filesystem;

namespace {

bool MatchesMask(const std::string& name, const std::string& mask) {
  if (mask == "*.*" || mask == "*") return true;
  return fnmatch(mask.c_str(), name.c_str(), 0) == 0;
}

struct TFolderEntries {
  std::vector<fs::path> Files;
  std::vector<fs::path> Folders;
};

TFolderEntries ReadFolder(const fs::path& folder) {
  TFolderEntries entries;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code kindError;
    if (it->is_directory(kindError))
      entries.Folders.push_back(it->path());
    else
      entries.Files.push_back(it->path());
  }
  std::sort(entries.Files.begin(), entries.Files.end());
  std::sort(entries.Folders.begin(), entries.Folders.end());
  return entries;
}

void Scan(const fs::path& folder, const std::string& mask, bool recursive,
          std::set<fs::path>& visited, std::vector<std::string>& result) {
  std::error_code error;
  const fs::path identity = fs::canonical(folder, error);
  if (error || !visited.insert(identity).second) return;
  const TFolderEntries entries = ReadFolder(folder);
  for (const fs::path& file : entries.Files)
    if (MatchesMask(file.filename().string(), mask)) result.push_back(file.string());
  if (!recursive) return;
  for (const fs::path& sub : entries.Folders) Scan(sub, mask, recursive, visited, result);
}

}  // namespace

std::vector<std::string> FindFiles(const std::string& folder, const std::string& mask,
                                   bool recursive) {
  std::vector<std::string> result;
  const std::string trimmed = TrimText(folder);
  std::error_code error;
  if (trimmed.empty() || !fs::is_directory(trimmed, error)) return result;
  std::set<fs::path> visited;
  Scan(fs::path(trimmed), mask, recursive, visited, result);
  return result;
}

}  // namespace vexmora
