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
  std::vector<fs::path> Others;  // neither: FIFOs, devices, sockets, broken links
};

// Reads one folder; false with the reason when it cannot be read.
bool ReadFolder(const fs::path& folder, TFolderEntries& entries, std::string& reason) {
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code kindError;
    const fs::file_status status = it->status(kindError);  // through links
    if (fs::is_directory(status))
      entries.Folders.push_back(it->path());
    else if (fs::is_regular_file(status))
      entries.Files.push_back(it->path());
    else
      entries.Others.push_back(it->path());
  }
  if (error) {
    reason = "the folder cannot be read: " + error.message();
    return false;
  }
  std::sort(entries.Files.begin(), entries.Files.end());
  std::sort(entries.Folders.begin(), entries.Folders.end());
  std::sort(entries.Others.begin(), entries.Others.end());
  return true;
}

void Scan(const fs::path& folder, const std::string& mask, bool recursive, std::set<fs::path>& visited,
          TFolderScan& result) {
  std::error_code error;
  const fs::path identity = fs::canonical(folder, error);
  if (error || !visited.insert(identity).second) return;
  TFolderEntries entries;
  std::string reason;
  if (!ReadFolder(folder, entries, reason)) {
    result.Refused.emplace_back(folder.string(), reason);
    return;
  }
  for (const fs::path& file : entries.Files)
    if (MatchesMask(file.filename().string(), mask)) result.Files.push_back(file.string());
  for (const fs::path& other : entries.Others)
    if (MatchesMask(other.filename().string(), mask)) result.Refused.emplace_back(other.string(), "not a regular file");
  if (!recursive) return;
  for (const fs::path& sub : entries.Folders) Scan(sub, mask, recursive, visited, result);
}

}  // namespace

TFolderScan ScanFolder(const std::string& folder, const std::string& mask, bool recursive) {
  TFolderScan result;
  const std::string trimmed = TrimText(folder);
  std::error_code error;
  if (trimmed.empty() || !fs::is_directory(trimmed, error)) return result;
  std::set<fs::path> visited;
  Scan(fs::path(trimmed), mask, recursive, visited, result);
  return result;
}

std::vector<std::string> FindFiles(const std::string& folder, const std::string& mask, bool recursive) {
  return ScanFolder(folder, mask, recursive).Files;
}

}  // namespace vexmora
