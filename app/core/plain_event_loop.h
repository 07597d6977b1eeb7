#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "app/core/core_services.h"

namespace vexmora {

// The event loop of the command-line program and the tests: the main thread
// calls ProcessOnce (or RunUntil) repeatedly; each pass serves the workers'
// synchronous calls, then posted calls, then due timers.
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

  bool RunPosted();
  bool RunDueTimers();

  void Wake();

  std::mutex FLock;
  std::condition_variable FWoken;
  bool FWakeUp = false;  // a call was posted or queued since the last wait
  std::deque<std::function<void()>> FPosted;
  std::vector<TTimer> FTimers;  // main thread only
};

}  // namespace vexmora
