#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSaveFile>
#include <QString>
#include <cerrno>
#include <cstring>

namespace vexmora {

namespace {

constexpr int MaxDamagedCopies = 100;

// Closes the descriptor when the reading ends, however it ends.
class TDescriptor {
 public:
  explicit TDescriptor(int descriptor) : FDescriptor(descriptor) {}
  ~TDescriptor() {
    if (FDescriptor >= 0) close(FDescriptor);
  }
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  int Get() const { return FDescriptor; }

 private:
  int FDescriptor;
};

TFileBytes Unreadable(std::string error) { return {TFileState::Unreadable, {}, std::move(error)}; }

bool WriteAll(int descriptor, const std::string& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = write(descriptor, bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    written += static_cast<std::size_t>(count);
  }
  return true;
}

}  // namespace

TFileBytes ReadFileWhole(const std::string& fileName) {
  // Without O_NONBLOCK a FIFO would hold the open until a writer came.
  const TDescriptor file(open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.Get() < 0) {
    if (errno == ENOENT) return {};
    return Unreadable(std::strerror(errno));
  }
  struct stat info {};
  if (fstat(file.Get(), &info) != 0) return Unreadable(std::strerror(errno));
  if (S_ISDIR(info.st_mode)) return Unreadable("it is a folder, not a file");
  if (!S_ISREG(info.st_mode)) return Unreadable("it is not a regular file");
  TFileBytes result{TFileState::Read, {}, {}};
  char buffer[65536];
  for (;;) {
    const ssize_t count = read(file.Get(), buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return Unreadable(std::strerror(errno));
    if (count == 0) break;
    result.Bytes.append(buffer, static_cast<std::size_t>(count));
  }
  return result;
}

bool ReplaceFileContent(const std::string& fileName, const std::string& bytes, std::string* error) {
  // QSaveFile writes through a symbolic link to its target and gives the new
  // file the permissions of the one it replaces.
  QSaveFile file(QString::fromStdString(fileName));
  const bool written = file.open(QIODevice::WriteOnly) &&
                       file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
                           static_cast<qint64>(bytes.size()) &&
                       file.commit();
  if (!written && error != nullptr) *error = file.errorString().toStdString();
  return written;
}

std::string KeepDamagedCopy(const std::string& fileName, const std::string& bytes) {
  for (int number = 0; number < MaxDamagedCopies; ++number) {
    const std::string copy = fileName + ".damaged" + (number == 0 ? std::string() : std::to_string(number));
    const TDescriptor file(open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (file.Get() < 0) {
      if (errno == EEXIST) continue;  // an earlier copy stays as it is
      return {};
    }
    if (WriteAll(file.Get(), bytes) && fsync(file.Get()) == 0) return copy;
    unlink(copy.c_str());
    return {};
  }
  return {};
}

}  // namespace vexmora
