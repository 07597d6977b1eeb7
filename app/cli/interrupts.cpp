#include "app/cli/interrupts.h"

#include <atomic>
#include <csignal>

namespace vexmora {

namespace {

// The component is never touched from inside the handler.
std::atomic<int> Interrupts{0};
static_assert(std::atomic<int>::is_always_lock_free);

void OnInterrupt(int) { Interrupts.fetch_add(1); }

}  // namespace

void InstallInterruptHandler() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // every interrupt reaches the handler: the second one cleans up too
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);  // the terminal closed: stop as for Ctrl-C
}

int InterruptCount() { return Interrupts.load(); }

}  // namespace vexmora
