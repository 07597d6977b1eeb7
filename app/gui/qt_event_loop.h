#pragma once

// The application core's main-thread loop on top of Qt's event loop: posted
// calls wait in a queue that queued wake-ups serve, single shots become
// timers, and the workers' synchronous calls are served as soon as they are
// queued. One loop lives at a time.

#include <QObject>

#include "app/core/core_services.h"

namespace vexmora {

class QtEventLoop : public TEventLoop {
 public:
  // Create in the main thread after the application object. While it lives
  // it serves the main-thread dispatcher.
  QtEventLoop();
  ~QtEventLoop() override;
  QtEventLoop(const QtEventLoop&) = delete;
  QtEventLoop& operator=(const QtEventLoop&) = delete;

  void Post(std::function<void()> call) override;
  void SingleShot(std::chrono::milliseconds delay, std::function<void()> call) override;

 private:
  // Owns nothing; calls and timers are bound to it, so none runs after the
  // loop is gone.
  QObject m_context;
};

}  // namespace vexmora
