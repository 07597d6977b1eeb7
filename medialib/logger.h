#pragma once

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace vexmora {

enum TLogLevel { llQuiet, llPanic, llFatal, llError, llWarning, llInfo, llVerbose, llDebug };

// Our levels against the media library's numbering (quiet -8 ... debug 48).
int LogLevelToAVLevel(TLogLevel level);
TLogLevel AVLevelToLogLevel(int avLevel);

struct TLogInfo {
  const void* Sender = nullptr;
  uint32_t ThreadID = 0;
  TLogLevel LogLevel = llInfo;
  std::string LogMsg;
};

using TLogEvent = std::function<void(const void* Sender, uint32_t AThreadID, TLogLevel ALogLevel,
                                     const std::string& ALogMsg)>;

uint32_t CurrentThreadID();

// The one logger of the process. It collects the lines of the engine, probe
// and player and the messages of the media libraries, filters them by level
// and hands them to `OnLog`, by default in the main thread.
class TFFLogger {
 public:
  static TFFLogger& Instance();

  TFFLogger(const TFFLogger&) = delete;
  TFFLogger& operator=(const TFFLogger&) = delete;

  void Log(const void* Sender, TLogLevel ALogLevel, const std::string& ALogMsg);
  void Log(const void* Sender, TLogLevel ALogLevel, const char* format, ...)
      __attribute__((format(printf, 4, 5)));

  TLogLevel LogLevel() const;
  void SetLogLevel(TLogLevel value);
  // A level name in any case ("quiet" ... "debug") or an integer library
  // level; anything else throws std::invalid_argument.
  void OptLogLevel(const std::string& arg);

  // The library level messages are filtered with (initially info, 32).
  int AVLogLevel() const;

  // Routes the media library's messages to this logger.
  void InstallAVLogCallback();

  void SetOnLog(TLogEvent handler);
  bool TriggerEventInMainThread() const;
  void SetTriggerEventInMainThread(bool value);

  // Entry point of the library's log callback; public so that tests can feed
  // it the way the library does.
  void LibraryMessage(void* context, int avLevel, const char* format, va_list args);

 private:
  TFFLogger() = default;

  void Deliver(const void* sender, uint32_t threadID, TLogLevel level, const std::string& text);
  std::vector<std::string> CompleteLines(uint32_t threadID, void* context, const char* format,
                                         va_list args);

  mutable std::mutex FLock;
  TLogEvent FOnLog;
  TLogLevel FLogLevel = llInfo;
  int FAVLogLevel = 32;
  bool FTriggerEventInMainThread = true;
  bool FCallbackInstalled = false;

  // Text after the last line feed, per thread, until a later message ends the line.
  std::mutex FPendingLock;
  std::unordered_map<uint32_t, std::string> FPending;
};

}  // namespace vexmora
