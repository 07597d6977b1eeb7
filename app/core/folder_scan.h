#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vexmora {

// What a folder holds for the list: its regular files, and what could not be
// taken with the reason (a subfolder that cannot be read, a FIFO, device or
// socket, a broken link).
struct TFolderScan {
  std::vector<std::string> Files;
  std::vector<std::pair<std::string, std::string>> Refused;  // path, why
};

// Every regular file directly inside `folder` whose name matches `mask`
// (shell wildcards; "*.*" matches every name, dotted or not, as users expect
// from it), then with `recursive` the files of each subfolder, depth first.
// Names are sorted within a folder. A folder that does not exist gives
// nothing; symbolic links are followed, but no folder is entered twice.
// Nothing but a regular file is ever listed: opening a FIFO would wait for
// a writer.
TFolderScan ScanFolder(const std::string& folder, const std::string& mask, bool recursive);

// The files of ScanFolder alone.
std::vector<std::string> FindFiles(const std::string& folder, const std::string& mask, bool recursive);

}  // namespace vexmora
