#include "platform/background_writer.h"

#include <utility>

#include "platform/text_file.h"

namespace vexmora {

TBackgroundWriter::TBackgroundWriter(std::string fileName)
    : FFileName(std::move(fileName)), FThread([this] { Run(); }) {}

TBackgroundWriter::~TBackgroundWriter() {
  {
    const std::lock_guard<std::mutex> guard(FLock);
    FEnding = true;
  }
  FWake.notify_one();
  FThread.Join();
}

void TBackgroundWriter::Write(std::string content) {
  {
    const std::lock_guard<std::mutex> guard(FLock);
    FWaiting = std::move(content);
    ++FHandedOver;
  }
  FWake.notify_one();
}

bool TBackgroundWriter::Flush(std::string* error) {
  std::unique_lock<std::mutex> guard(FLock);
  FWritten.wait(guard, [this] { return FWriteOver == FHandedOver; });
  if (!FLastWritten && error != nullptr) *error = FLastError;
  return FLastWritten;
}

void TBackgroundWriter::Run() {
  std::unique_lock<std::mutex> guard(FLock);
  for (;;) {
    FWake.wait(guard, [this] { return FWaiting.has_value() || FEnding; });
    if (!FWaiting) return;  // ending, and nothing waits
    const std::string content = std::move(*FWaiting);
    FWaiting.reset();
    const uint64_t number = FHandedOver;
    guard.unlock();
    std::string error;
    const bool written = ReplaceFileContent(FFileName, content, &error);
    guard.lock();
    FWriteOver = number;
    FLastWritten = written;
    FLastError = std::move(error);
    FWritten.notify_all();
  }
}

}  // namespace vexmora
