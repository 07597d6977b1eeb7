#pragma once

// Where the messages of the engine, the probe and the media libraries go
// while the program runs: each line is kept with the input file it is about,
// counted, and handed to the front end (the window's log view, the
// command-line program's error stream) in the main thread. A worker that
// logs never waits for the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/core_services.h"
#include "medialib/logger.h"

namespace vexmora {

struct TLogLine {
  TLogLevel Level = llInfo;
  std::string File;  // the input (or merged output) the line is about; empty: none
  std::string Text;
};

struct TLogCounts {
  int Errors = 0;    // errors and worse
  int Warnings = 0;
};

class TLogSink {
 public:
  // Becomes the logger's handler until destroyed. `loop` must outlive the
  // sink and every worker that may still log.
  explicit TLogSink(TEventLoop& loop);
  ~TLogSink();
  TLogSink(const TLogSink&) = delete;
  TLogSink& operator=(const TLogSink&) = delete;

  // Lines more detailed than `level` are dropped (default: warnings).
  void SetLevel(TLogLevel level);
  TLogLevel Level() const;

  // Main thread: called for every kept line, in the order they came.
  void SetOnLine(std::function<void(const TLogLine& line)> handler);

  // The newest kept lines, at most Capacity of them.
  std::vector<TLogLine> Lines() const;
  TLogCounts CountsOf(const std::string& file) const;
  void Clear();

  // Which file a line is about. Lines sent by `subject` (a task's engine)
  // are about `file`, and so are, from then on, the library's lines from the
  // thread that sent them (the task's worker). Library lines of a worker
  // that has not named itself yet wait until it does, or until Flush.
  void Attribute(const void* subject, const std::string& file);
  void Forget(const void* subject);
  void ForgetAll();
  // Delivers waiting lines that no task claimed, as about no file.
  void Flush();

  // While a scope lives, main-thread lines are about its file (adding it,
  // probing it). A null sink makes an empty scope.
  class TFileScope {
   public:
    TFileScope(TLogSink* sink, const std::string& file);
    ~TFileScope();
    TFileScope(const TFileScope&) = delete;
    TFileScope& operator=(const TFileScope&) = delete;

   private:
    TLogSink* FSink;
    std::string FPrevious;
  };

  static constexpr std::size_t Capacity = 10000;

 private:
  // Shared with the logger's handler, so that a worker still logging while
  // the sink goes away touches nothing freed.
  struct TState;
  std::shared_ptr<TState> FState;
  bool FPreviousTriggerInMainThread = true;
};

}  // namespace vexmora
