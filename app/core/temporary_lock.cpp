#include "app/core/temporary_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace vexmora {

namespace {

constexpr int MaxCreateTries = 1000;

// True when `path` still names the file open at `descriptor`.
bool NamesOpenFile(const std::string& path, int descriptor) {
  struct stat opened {};
  struct stat named {};
  return fstat(descriptor, &opened) == 0 && lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

int LockWaiting(int descriptor, int operation) {
  int result = 0;
  while ((result = flock(descriptor, operation)) != 0 && errno == EINTR) {
  }
  return result;
}

}  // namespace

TTemporaryLock TTemporaryLock::Create(std::string& path, const std::function<std::string()>& nextName,
                                      const std::function<void(const std::string& path)>& beforeLock) {
  for (int tries = 0; tries < MaxCreateTries; ++tries) {
    if (tries > 0) {
      if (!nextName) break;
      path = nextName();
    }
    const int descriptor = open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (descriptor < 0) {
      if (errno == EEXIST) continue;
      return {};
    }
    if (beforeLock) beforeLock(path);
    // A clean-up that locked the file first holds us here until it has
    // deleted it; the name then names another file or none.
    if (LockWaiting(descriptor, LOCK_SH) == 0 && NamesOpenFile(path, descriptor)) return TTemporaryLock(descriptor);
    close(descriptor);
  }
  errno = EEXIST;
  return {};
}

TTemporaryLock::~TTemporaryLock() {
  if (FDescriptor >= 0) close(FDescriptor);
}

TTemporaryLock::TTemporaryLock(TTemporaryLock&& other) noexcept
    : FDescriptor(std::exchange(other.FDescriptor, -1)) {}

TTemporaryLock& TTemporaryLock::operator=(TTemporaryLock&& other) noexcept {
  if (this != &other) {
    if (FDescriptor >= 0) close(FDescriptor);
    FDescriptor = std::exchange(other.FDescriptor, -1);
  }
  return *this;
}

bool DeleteUnlockedTemporary(const std::string& path) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (descriptor < 0) return false;
  const bool deleted =
      flock(descriptor, LOCK_EX | LOCK_NB) == 0 && NamesOpenFile(path, descriptor) && unlink(path.c_str()) == 0;
  close(descriptor);  // also drops the lock
  return deleted;
}

}  // namespace vexmora
