/*
 * Sorts log messages by the file they concern and passes them on to the front end. The logger's
 * handler calls Receive; FileOf picks the file from the sender, the main thread's scope or the
 * thread's earlier sender, and Keep stores, counts and posts the line to the event loop, where
 * OnLine is called. Lines of an unknown worker wait under its thread ID until that worker is
 * recognised or Flush runs. All of this lives in one state object behind one mutex, shared with
 * the handler, so it can outlast the sink.
 */
#include "app/core/log_sink.h"

#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "platform/main_thread.h"

namespace vexmora {

struct TLogSink::TState : std::enable_shared_from_this<TState> {
  explicit TState(TEventLoop& loop) : Loop(loop) {}

  void Receive(const void* sender, uint32_t threadID, TLogLevel level, const std::string& text);
  // The file of a line, or false when it must wait for its thread to name itself.
  bool FileOf(const void* sender, uint32_t threadID, std::string& file);
  // The caller holds Lock; the mutex is not recursive, so Keep must not take it again.
  void Keep(TLogLine line);

  TEventLoop& Loop;
  std::mutex Lock;  // guards everything below
  bool Closed = false;
  TLogLevel Level = llWarning;
  std::function<void(const TLogLine&)> OnLine;
  std::map<const void*, std::string> Subjects;
  std::map<uint32_t, const void*> ThreadSubjects;
  std::map<uint32_t, std::vector<TLogLine>> Waiting;
  std::string MainThreadFile;
  std::deque<TLogLine> Lines;
  std::map<std::string, TLogCounts> Counts;
};

bool TLogSink::TState::FileOf(const void* sender, uint32_t threadID, std::string& file) {
  const bool mainThread = TMainThreadDispatcher::Instance().IsMainThread();
  if (const auto subject = Subjects.find(sender); subject != Subjects.end()) {
    file = subject->second;
    // From here on, lines of this thread whose sender is no subject follow this one. The main
    // thread is not bound; its other lines take MainThreadFile.
    if (!mainThread) ThreadSubjects[threadID] = sender;
    return true;
  }
  if (mainThread) {
    file = MainThreadFile;
    return true;
  }
  const auto thread = ThreadSubjects.find(threadID);
  if (thread == ThreadSubjects.end()) return false;
  file = Subjects[thread->second];
  return true;
}

// Lines of every level name their thread; only those within the level are
// kept. Quiet lines are the engine's failure texts, which reach the user
// with the task's end anyway.
void TLogSink::TState::Receive(const void* sender, uint32_t threadID, TLogLevel level, const std::string& text) {
  std::lock_guard<std::mutex> guard(Lock);
  if (Closed) return;
  std::string file;
  const bool known = FileOf(sender, threadID, file);
  if (known) {
    // This comes before the level check, so even a line too detailed to keep names its thread and
    // releases what waited. The older lines go first, which preserves their order.
    if (auto waiting = Waiting.find(threadID); waiting != Waiting.end()) {
      for (TLogLine& line : waiting->second) {
        line.File = file;
        Keep(std::move(line));
      }
      Waiting.erase(waiting);
    }
  }
  if (level > Level || level == llQuiet) return;
  TLogLine line{level, file, text};
  if (known)
    Keep(std::move(line));
  else
    Waiting[threadID].push_back(std::move(line));
}

void TLogSink::TState::Keep(TLogLine line) {
  TLogCounts& counts = Counts[line.File];
  if (line.Level <= llError) ++counts.Errors;
  else if (line.Level == llWarning) ++counts.Warnings;
  Lines.push_back(line);
  // Counts are not reduced here: after 10001 errors about one file 10000 lines remain, but
  // CountsOf still says 10001.
  if (Lines.size() > Capacity) Lines.pop_front();
  // The weak pointer keeps a queued delivery from holding the state alive. The handler is copied
  // under the lock and called outside it, so it may itself call Lines or CountsOf without a
  // deadlock.
  Loop.Post([state = weak_from_this(), line = std::move(line)] {
    const std::shared_ptr<TState> alive = state.lock();
    if (!alive) return;
    std::function<void(const TLogLine&)> handler;
    {
      std::lock_guard<std::mutex> guard(alive->Lock);
      if (alive->Closed) return;
      handler = alive->OnLine;
    }
    if (handler) handler(line);
  });
}

TLogSink::TLogSink(TEventLoop& loop) : FState(std::make_shared<TState>(loop)) {
  TFFLogger& logger = TFFLogger::Instance();
  FPreviousTriggerInMainThread = logger.TriggerEventInMainThread();
  // FileOf asks whether the calling thread is the main one, so the handler has to run in the
  // thread that logged.
  logger.SetTriggerEventInMainThread(false);
  logger.SetOnLog([state = FState](const void* sender, uint32_t threadID, TLogLevel level, const std::string& text) {
    state->Receive(sender, threadID, level, text);
  });
}

TLogSink::~TLogSink() {
  TFFLogger& logger = TFFLogger::Instance();
  logger.SetOnLog(nullptr);
  logger.SetTriggerEventInMainThread(FPreviousTriggerInMainThread);
  std::lock_guard<std::mutex> guard(FState->Lock);
  // A worker may already be on its way into Receive and deliveries may still be queued; both check
  // Closed and then do nothing.
  FState->Closed = true;
}

void TLogSink::SetLevel(TLogLevel level) {
  std::lock_guard<std::mutex> guard(FState->Lock);
  FState->Level = level;
}

TLogLevel TLogSink::Level() const {
  std::lock_guard<std::mutex> guard(FState->Lock);
  return FState->Level;
}

void TLogSink::SetOnLine(std::function<void(const TLogLine& line)> handler) {
  std::lock_guard<std::mutex> guard(FState->Lock);
  FState->OnLine = std::move(handler);
}

std::vector<TLogLine> TLogSink::Lines() const {
  std::lock_guard<std::mutex> guard(FState->Lock);
  return {FState->Lines.begin(), FState->Lines.end()};
}

TLogCounts TLogSink::CountsOf(const std::string& file) const {
  std::lock_guard<std::mutex> guard(FState->Lock);
  const auto found = FState->Counts.find(file);
  return found == FState->Counts.end() ? TLogCounts{} : found->second;
}

void TLogSink::Clear() {
  std::lock_guard<std::mutex> guard(FState->Lock);
  FState->Lines.clear();
  FState->Counts.clear();
}

void TLogSink::Attribute(const void* subject, const std::string& file) {
  std::lock_guard<std::mutex> guard(FState->Lock);
  FState->Subjects[subject] = file;
}

void TLogSink::Forget(const void* subject) {
  std::lock_guard<std::mutex> guard(FState->Lock);
  FState->Subjects.erase(subject);
  // A thread left bound to a forgotten subject would make FileOf look up a missing entry, which
  // operator[] would add with an empty name.
  std::erase_if(FState->ThreadSubjects, [subject](const auto& entry) { return entry.second == subject; });
}

void TLogSink::ForgetAll() {
  std::lock_guard<std::mutex> guard(FState->Lock);
  FState->Subjects.clear();
  FState->ThreadSubjects.clear();
}

void TLogSink::Flush() {
  std::lock_guard<std::mutex> guard(FState->Lock);
  // These lines still have an empty File, so they are counted under the empty name.
  for (auto& [thread, lines] : FState->Waiting)
    for (TLogLine& line : lines) FState->Keep(std::move(line));
  FState->Waiting.clear();
}

TLogSink::TFileScope::TFileScope(TLogSink* sink, const std::string& file) : FSink(sink) {
  if (FSink == nullptr) return;
  std::lock_guard<std::mutex> guard(FSink->FState->Lock);
  // The previous name is put back on destruction, so scopes can nest as long as they end in
  // reverse order.
  FPrevious = std::exchange(FSink->FState->MainThreadFile, file);
}

TLogSink::TFileScope::~TFileScope() {
  if (FSink == nullptr) return;
  std::lock_guard<std::mutex> guard(FSink->FState->Lock);
  FSink->FState->MainThreadFile = FPrevious;
}

}  // namespace vexmora
