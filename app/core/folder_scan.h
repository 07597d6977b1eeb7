#pragma once

#include <string>
#include <vector>

namespace vexmora {

// Every file directly inside `folder` whose name matches `mask` (shell
// wildcards; "*.*" matches every name, dotted or not, as users expect from
// it), then with `recursive` the files of each subfolder, depth first. Names
// are sorted within a folder. A folder that does not exist gives nothing;
// symbolic links to folders are followed, but no folder is entered twice.
std::vector<std::string> FindFiles(const std::string& folder, const std::string& mask,
                                   bool recursive);

}  // namespace vexmora
