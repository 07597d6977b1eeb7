#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "app/core/core_services.h"

namespace vexmora {

// The event loop of the command-line program and the tests: the main thread
// calls ProcessOnce (or RunUntil) repeatedly; each pass serves the workers'
// synchronous calls, then posted calls, then due timers. Posted calls wait
// in the main-thread dispatcher's queue; one loop lives at a time, and the
// calls still posted go with it.
class TPlainEventLoop : public TEventLoop {
 public:
  // Wakes from its waits when workers queue synchronous calls (it becomes the
  // dispatcher's wake-up handler while it lives).
  TPlainEventLoop();
  ~TPlainEventLoop() override;
  TPlainEventLoop(const TPlainEventLoop&) = delete;
  TPlainEventLoop& operator=(const TPlainEventLoop&) = delete;

  void Post(std::function<void()> call) override;
  void SingleShot(std::chrono::milliseconds delay, std::function<void()> call) override;

  // Main thread: one pass, waiting at most `maxWait` for work.
  void ProcessOnce(std::chrono::milliseconds maxWait = std::chrono::milliseconds(10));
  // Main thread: passes until `done()` is true.
  void RunUntil(const std::function<bool()>& done);

 private:
  using TClock = std::chrono::steady_clock;
  struct TTimer {
    TClock::time_point Due;
    std::function<void()> Call;
  };

  bool RunDueTimers();

  void Wake();

  std::mutex FLock;
  std::condition_variable FWoken;
  bool FWakeUp = false;  // a call was queued or posted since the last wait
  std::vector<TTimer> FTimers;  // main thread only
};

}  // namespace vexmora
