/*
 * Passes log messages from the program and from FFmpeg to one handler. Program messages are
 * filtered in Log; FFmpeg's arrive through AVLogCallback, are filtered in LibraryMessage and
 * gathered into whole lines per thread. Both paths end in Deliver, which calls the handler
 * directly or through SyncCall. FLock guards the settings and FPendingLock the unfinished lines,
 * and neither is held by this code while the handler runs.
 */
#include "medialib/logger.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>

#include "medialib/ffmpeg.h"
#include "platform/main_thread.h"
#include "platform/text_utils.h"

namespace vexmora {

namespace {

constexpr size_t LibraryMessageBufferSize = 2048;

// FFmpeg's callback carries no user pointer, so a plain function has to find the logger through
// Instance.
void AVLogCallback(void* context, int level, const char* format, va_list args) {
  TFFLogger::Instance().LibraryMessage(context, level, format, args);
}

// Accepts a level name in any case or a whole integer; other text throws std::invalid_argument.
int ParseLibraryLevel(const std::string& arg) {
  static const std::array<std::pair<const char*, int>, 8> names{{{"quiet", -8},
                                                                 {"panic", 0},
                                                                 {"fatal", 8},
                                                                 {"error", 16},
                                                                 {"warning", 24},
                                                                 {"info", 32},
                                                                 {"verbose", 40},
                                                                 {"debug", 48}}};
  const std::string lowered = LowerText(arg);
  for (const auto& [name, level] : names)
    if (lowered == name) return level;
  size_t used = 0;
  int value = 0;
  try {
    value = std::stoi(arg, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // stoi stops at the first character that is no digit, so "12abc" yields 12 with used at 2 of 5
  // and is rejected here.
  if (used == 0 || used != arg.size())
    throw std::invalid_argument("'" + arg + "' is not a valid integer value");
  return value;
}

}  // namespace

// FFmpeg's levels are 8 apart, starting at -8 for quiet: level 5 gives 32, and AVLevelToLogLevel
// turns 32 back into 5.
int LogLevelToAVLevel(TLogLevel level) { return 8 * static_cast<int>(level) - 8; }

TLogLevel AVLevelToLogLevel(int avLevel) {
  // Values between two steps fall to the lower one: 35 / 8 + 1 is 5, the same as for 32.
  const int level = avLevel / 8 + 1;
  return static_cast<TLogLevel>(std::clamp(level, static_cast<int>(llQuiet),
                                           static_cast<int>(llDebug)));
}

uint32_t CurrentThreadID() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

TFFLogger& TFFLogger::Instance() {
  static TFFLogger logger;
  return logger;
}

void TFFLogger::Log(const void* Sender, TLogLevel ALogLevel, const std::string& ALogMsg) {
  {
    std::lock_guard<std::mutex> guard(FLock);
    if (!FOnLog) return;
    // Verbose messages pass at every setting except quiet, even when FLogLevel is below llVerbose.
    const bool passes =
        FLogLevel >= ALogLevel || (ALogLevel == llVerbose && FLogLevel != llQuiet);
    if (!passes) return;
  }
  // Called after the guard's block has ended, since Deliver takes the same non-recursive mutex.
  Deliver(Sender, CurrentThreadID(), ALogLevel, ALogMsg);
}

void TFFLogger::Log(const void* Sender, TLogLevel ALogLevel, const char* format, ...) {
  char buffer[LibraryMessageBufferSize];
  va_list args;
  va_start(args, format);
  // Text beyond 2047 characters is cut off; vsnprintf still ends the buffer with a zero.
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  Log(Sender, ALogLevel, std::string(buffer));
}

TLogLevel TFFLogger::LogLevel() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FLogLevel;
}

int TFFLogger::AVLogLevel() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FAVLogLevel;
}

void TFFLogger::SetLogLevel(TLogLevel value) {
  std::lock_guard<std::mutex> guard(FLock);
  if (value == FLogLevel) return;
  FLogLevel = value;
  FAVLogLevel = LogLevelToAVLevel(value);
  // Before the callback is installed only the stored level changes; InstallAVLogCallback hands it
  // to the library later.
  if (FCallbackInstalled) av_log_set_level(FAVLogLevel);
}

void TFFLogger::OptLogLevel(const std::string& arg) {
  SetLogLevel(AVLevelToLogLevel(ParseLibraryLevel(arg)));
}

void TFFLogger::InstallAVLogCallback() {
  std::lock_guard<std::mutex> guard(FLock);
  av_log_set_callback(AVLogCallback);
  av_log_set_level(FAVLogLevel);
  FCallbackInstalled = true;
}

void TFFLogger::SetOnLog(TLogEvent handler) {
  std::lock_guard<std::mutex> guard(FLock);
  FOnLog = std::move(handler);
}

bool TFFLogger::TriggerEventInMainThread() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FTriggerEventInMainThread;
}

void TFFLogger::SetTriggerEventInMainThread(bool value) {
  std::lock_guard<std::mutex> guard(FLock);
  FTriggerEventInMainThread = value;
}

void TFFLogger::Deliver(const void* sender, uint32_t threadID, TLogLevel level,
                        const std::string& text) {
  TLogEvent handler;
  bool inMainThread = false;
  {
    std::lock_guard<std::mutex> guard(FLock);
    // Copied under the lock and called outside it, so a handler may log or replace itself through
    // SetOnLog without deadlocking.
    handler = FOnLog;
    inMainThread = FTriggerEventInMainThread;
  }
  if (!handler) return;
  if (inMainThread)
    SyncCall([&] { handler(sender, threadID, level, text); });
  else
    handler(sender, threadID, level, text);
}

void TFFLogger::LibraryMessage(void* context, int avLevel, const char* format, va_list args) {
  // FFmpeg leaves filtering to the callback, and a higher number means less important. Dropping a
  // message here also keeps its text out of the pending line.
  if (avLevel > AVLogLevel()) return;
  const uint32_t threadID = CurrentThreadID();
  const TLogLevel level = AVLevelToLogLevel(avLevel);
  // CompleteLines returns with FPendingLock released, so a handler that makes the library log
  // again can enter it. Each line carries the level of the message that completed it.
  for (const std::string& line : CompleteLines(threadID, context, format, args))
    Deliver(this, threadID, level, line);
}

// Appends one library message to the thread's pending text and cuts off every
// line it completes.
std::vector<std::string> TFFLogger::CompleteLines(uint32_t threadID, void* context,
                                                  const char* format, va_list args) {
  std::lock_guard<std::mutex> guard(FPendingLock);
  // One text per thread keeps fragments from threads logging at the same time from mixing within a
  // line.
  std::string& pending = FPending[threadID];

  char buffer[LibraryMessageBufferSize];
  int used = 0;
  // The prefix is added only when no unfinished text is waiting, so a line built from several
  // messages gets it once.
  if (context != nullptr && pending.empty()) {
    // An FFmpeg logging context is a struct whose first member points to its AVClass.
    const AVClass* avClass = *static_cast<const AVClass* const*>(context);
    const char* className = avClass != nullptr ? avClass->class_name : "NULL";
    used = std::snprintf(buffer, sizeof(buffer), "[%s @ %p]", className, context);
    // snprintf returns the length it wanted, which may exceed the buffer. The clamp keeps the
    // offset inside, leaving at least one byte for the call below.
    used = std::clamp(used, 0, static_cast<int>(sizeof(buffer)) - 1);
  }
  std::vsnprintf(buffer + used, sizeof(buffer) - static_cast<size_t>(used), format, args);
  pending += buffer;

  std::vector<std::string> lines;
  // Pending "a\nb\nc" yields "a" and "b"; "c" waits for a later message of the same thread.
  for (size_t feed = pending.find('\n'); feed != std::string::npos; feed = pending.find('\n')) {
    lines.push_back(pending.substr(0, feed));
    pending.erase(0, feed + 1);
  }
  return lines;
}

}  // namespace vexmora
