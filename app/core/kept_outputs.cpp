#include "app/core/kept_outputs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <set>
#include <system_error>

#include "platform/text_file.h"

namespace vexmora {

namespace fs = std::filesystem;

namespace {

// One entry a line: the size, a blank, the path with "\" and line breaks escaped.
std::string EscapedPath(const std::string& path) {
  std::string escaped;
  for (const char character : path) {
    if (character == '\\') escaped += "\\\\";
    else if (character == '\n') escaped += "\\n";
    else escaped += character;
  }
  return escaped;
}

std::string UnescapedPath(const std::string& text) {
  std::string path;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      path += text[++i] == 'n' ? '\n' : text[i];
    } else {
      path += text[i];
    }
  }
  return path;
}

bool SameSize(const std::string& path, uint64_t size) {
  std::error_code error;
  const uint64_t now = fs::file_size(path, error);
  return !error && now == size;
}

// Two programs adding at once would each write the list without the other's
// entry: the program folder is locked while the list changes.
class TFolderLock {
 public:
  explicit TFolderLock(const std::string& folder)
      : FDescriptor(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (FDescriptor >= 0) flock(FDescriptor, LOCK_EX);
  }
  ~TFolderLock() {
    if (FDescriptor >= 0) close(FDescriptor);
  }
  TFolderLock(const TFolderLock&) = delete;
  TFolderLock& operator=(const TFolderLock&) = delete;

 private:
  int FDescriptor;
};

}  // namespace

std::vector<TKeptOutputs::TEntry> TKeptOutputs::ReadList() const {
  std::vector<TEntry> entries = FAdded;
  if (FListFile.empty()) return entries;
  const TFileBytes list = ReadFileWhole(FListFile);
  std::size_t start = 0;
  while (start < list.Bytes.size()) {
    std::size_t end = list.Bytes.find('\n', start);
    if (end == std::string::npos) end = list.Bytes.size();
    const std::string line = list.Bytes.substr(start, end - start);
    start = end + 1;
    TEntry entry;
    const auto [next, error] = std::from_chars(line.data(), line.data() + line.size(), entry.Size);
    if (error != std::errc() || next == line.data() + line.size() || *next != ' ') continue;
    entry.Path = UnescapedPath(std::string(next + 1, line.data() + line.size()));
    entries.push_back(std::move(entry));
  }
  return entries;
}

void TKeptOutputs::Add(const std::string& path) {
  std::error_code error;
  const TEntry added{fs::file_size(path, error), path};
  if (error) return;
  FAdded.push_back(added);
  if (FListFile.empty()) return;
  const TFolderLock lock(fs::path(FListFile).parent_path().string());
  std::set<std::string> listed;
  std::string text;
  for (const TEntry& entry : ReadList())
    if (SameSize(entry.Path, entry.Size) && listed.insert(entry.Path).second)
      text += std::to_string(entry.Size) + " " + EscapedPath(entry.Path) + "\n";
  ReplaceFileContent(FListFile, text);  // kept in memory at least when it cannot be written
}

bool TKeptOutputs::Holds(const std::string& path) const {
  const std::vector<TEntry> entries = ReadList();
  return std::any_of(entries.begin(), entries.end(),
                     [&](const TEntry& entry) { return entry.Path == path && SameSize(path, entry.Size); });
}

}  // namespace vexmora
