#pragma once

// Outputs that the program told the user it kept under their temporary
// names, because no final name could be taken (a folder made read-only
// during the run, for one). The clean-up of leftover temporaries, in this
// program and in the next one, leaves them alone. The list lives in a file
// of the program folder, not on the outputs: read-only folders, vfat and
// SMB shares keep no mark on a file.

#include <cstdint>
#include <string>
#include <vector>

namespace vexmora {

inline constexpr const char* KeptOutputsFileName = "KeptOutputs.lst";

class TKeptOutputs {
 public:
  // Without a list file the outputs are remembered by this program only.
  void SetListFile(std::string listFile) { FListFile = std::move(listFile); }
  const std::string& ListFile() const { return FListFile; }

  // Lists the file as it is now. Entries whose files are gone or changed
  // leave the list at the same time.
  void Add(const std::string& path);
  // Whether the file is listed and still the one that was kept (same size).
  bool Holds(const std::string& path) const;

 private:
  struct TEntry {
    uint64_t Size = 0;
    std::string Path;
  };
  std::vector<TEntry> ReadList() const;

  std::string FListFile;
  std::vector<TEntry> FAdded;  // also when the list file could not be written
};

}  // namespace vexmora
