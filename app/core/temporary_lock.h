#pragma once

#include <string>

namespace vexmora {

// Marks a temporary output as in use for as long as its task lives, so that
// the clean-up of leftover temporaries in another running instance of the
// program (the GUI, or a command-line run into the same folder) leaves it
// alone. An advisory lock on the file; nothing else is kept from it.
class TTemporaryLock {
 public:
  TTemporaryLock() = default;
  explicit TTemporaryLock(const std::string& path);
  ~TTemporaryLock();
  TTemporaryLock(TTemporaryLock&& other) noexcept;
  TTemporaryLock& operator=(TTemporaryLock&& other) noexcept;
  TTemporaryLock(const TTemporaryLock&) = delete;
  TTemporaryLock& operator=(const TTemporaryLock&) = delete;

 private:
  int FDescriptor = -1;
};

// True when a running task somewhere holds the file's lock.
bool TemporaryInUse(const std::string& path);

}  // namespace vexmora
