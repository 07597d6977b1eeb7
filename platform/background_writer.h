#pragma once

// A file rewritten often (the kept conversion list) is written in a thread of
// its own, so that a slow or busy disk never holds up the thread that hands
// the content over. Only the newest content counts: content handed over
// while an older one is still being written replaces whatever was waiting.
// Each write replaces the file whole, atomically (platform/text_file.h).

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "platform/worker_thread.h"

namespace vexmora {

class TBackgroundWriter {
 public:
  explicit TBackgroundWriter(std::string fileName);
  // Writes what is still waiting, then the thread ends.
  ~TBackgroundWriter();
  TBackgroundWriter(const TBackgroundWriter&) = delete;
  TBackgroundWriter& operator=(const TBackgroundWriter&) = delete;

  const std::string& FileName() const { return FFileName; }

  // Never waits for the disk.
  void Write(std::string content);
  // Waits until the content handed over last is in the file, or its write
  // failed; false in that case, with the reason in `error`.
  bool Flush(std::string* error = nullptr);

 private:
  void Run();

  const std::string FFileName;
  std::mutex FLock;
  std::condition_variable FWake;     // content waits, or the writer is ending
  std::condition_variable FWritten;  // a write is over
  std::optional<std::string> FWaiting;
  uint64_t FHandedOver = 0;  // contents handed over so far
  uint64_t FWriteOver = 0;   // the number of the last content whose write is over
  bool FLastWritten = true;
  std::string FLastError;
  bool FEnding = false;
  TWorkerThread FThread;  // last: it starts once everything above is there
};

}  // namespace vexmora
