#pragma once

#include <functional>
#include <string>

namespace vexmora {

// Marks a temporary output as in use for as long as its task lives, so that
// the clean-up of leftover temporaries in another running instance of the
// program (the GUI, or a command-line run into the same folder) leaves it
// alone. An advisory lock on the file; nothing else is kept from it.
//
// A temporary is created and locked in one step that no clean-up can come
// between: the clean-up locks a file before it deletes it, and the creator,
// once its lock holds, checks that its name still names the file it made.
// When it does not (a clean-up took the file between the two), the creator
// starts again under another name.
class TTemporaryLock {
 public:
  TTemporaryLock() = default;
  ~TTemporaryLock();
  TTemporaryLock(TTemporaryLock&& other) noexcept;
  TTemporaryLock& operator=(TTemporaryLock&& other) noexcept;
  TTemporaryLock(const TTemporaryLock&) = delete;
  TTemporaryLock& operator=(const TTemporaryLock&) = delete;

  // Creates a new, empty file at `path`, or at the names `nextName` gives
  // when that one is taken or was lost before the lock held, and locks it;
  // `path` becomes the name used. `beforeLock` runs between the creation and
  // the lock (tests put a competing clean-up there). Without a lock, `path`
  // is the last name tried and errno says why.
  static TTemporaryLock Create(std::string& path, const std::function<std::string()>& nextName,
                               const std::function<void(const std::string& path)>& beforeLock = {});

  bool Holds() const { return FDescriptor >= 0; }

 private:
  explicit TTemporaryLock(int descriptor) : FDescriptor(descriptor) {}
  int FDescriptor = -1;
};

// Deletes the file at `path` unless a running task holds its lock; the lock
// is taken first and held while the file goes. True when it was deleted.
bool DeleteUnlockedTemporary(const std::string& path);

}  // namespace vexmora
