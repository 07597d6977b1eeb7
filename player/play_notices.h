#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "player/player_types.h"
#include "platform/waits.h"
#include "platform/worker_thread.h"

namespace vexmora {

// Kinds of notice the event thread delivers.
enum TPlayNoticeKind { pnPosition = 1, pnState = 2 };

struct TPlayNotice {
  int Kind = 0;
  int64_t Value = 0;
};

inline constexpr int PlayNoticeSlots = 10;

// The position and state notices waiting for the event thread: a ring of ten
// slots in which a notice of the same kind as the newest waiting one replaces
// it, so a slow handler only ever sees the latest position.
class TPlayEvent {
 public:
  // Queues a notice and wakes the event thread. When the ring is full the
  // oldest notice is dropped.
  void Queue(int kind, int64_t value);
  // Takes the oldest notice; false when none waits.
  bool Take(TPlayNotice& notice);
  // Blocks until a notice waits.
  void Wait();
  // Notices waiting (at most nine).
  int Count() const;

 private:
  mutable std::mutex Lock;
  // Set while notices wait.
  TSignalEvent Event{false};
  // Oldest taken slot and newest written slot; equal when empty.
  int Header = 0;
  int Tailer = 0;
  std::array<TPlayNotice, PlayNoticeSlots> Events{};
};

// Delivers the notices of one open file until the stop notice.
class TEventThread {
 public:
  using TDeliver = std::function<void(const TPlayNotice&)>;

  TEventThread() = default;
  TEventThread(const TEventThread&) = delete;
  TEventThread& operator=(const TEventThread&) = delete;
  ~TEventThread() { Join(); }

  // `after`, when given, is waited for before the first delivery, so that the
  // notices of one file never overtake those of the file before.
  bool Start(std::shared_ptr<TPlayEvent> notices, TDeliver deliver,
             std::function<void()> after = nullptr);
  bool Started() const { return FThread.Started(); }
  bool Finished() const { return FThread.Finished(); }
  void Join() { FThread.Join(); }

 private:
  TWorkerThread FThread;
};

}  // namespace vexmora
