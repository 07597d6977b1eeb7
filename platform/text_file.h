#pragma once

// Files the program reads whole and writes back whole (the settings, profile
// and language files, the list of kept outputs). Reading never blocks: a
// FIFO, device or folder in a file's place is reported as unreadable. A file
// is replaced through a temporary beside it that is renamed over it, so a
// crash never leaves half a file; a symbolic link stays a link and its
// target gets the new content, with the permissions it had.

#include <string>

namespace vexmora {

enum class TFileState {
  Missing,     // no file of that name (a dangling link counts as missing)
  Read,        // Bytes holds the whole file
  Unreadable,  // Error says why
};

struct TFileBytes {
  TFileState State = TFileState::Missing;
  std::string Bytes;
  std::string Error;
};

TFileBytes ReadFileWhole(const std::string& fileName);

// False when the file could not be written; `error` then says why and the
// old content is untouched.
bool ReplaceFileContent(const std::string& fileName, const std::string& bytes, std::string* error = nullptr);

// Keeps a copy of a file's `bytes` beside it, before a rewrite drops what
// could not be read: <file>.damaged, or <file>.damaged1, ... when that name
// is taken. The name used; empty when no copy could be written.
std::string KeepDamagedCopy(const std::string& fileName, const std::string& bytes);

}  // namespace vexmora
