#include "app/core/temporary_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace vexmora {

TTemporaryLock::TTemporaryLock(const std::string& path) {
  FDescriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (FDescriptor >= 0 && flock(FDescriptor, LOCK_SH | LOCK_NB) != 0) {
    close(FDescriptor);
    FDescriptor = -1;
  }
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

bool TemporaryInUse(const std::string& path) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return false;
  const bool locked = flock(descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(descriptor);  // also drops the lock just taken
  return locked;
}

}  // namespace vexmora
