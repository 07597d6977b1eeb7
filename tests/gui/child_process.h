#pragma once

// A program a test starts and ends: started with posix_spawn, whose child
// only runs the C library until it executes the program. (QProcess starts
// its child on the parent's stack and thread state, which ThreadSanitizer
// cannot follow: it then reports races on locked data of the test's main
// thread.)

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace vexmora::test {

class TChildProcess {
 public:
  TChildProcess() = default;
  ~TChildProcess() { End(); }
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  // Starts `program` (looked up in PATH) with `arguments` and the test's
  // environment plus `extraEnvironment` ("NAME=value"). With `readOutput`
  // its standard output comes to `ReadLine`; else it shares the test's.
  bool Start(const std::string& program, const std::vector<std::string>& arguments,
             const std::vector<std::string>& extraEnvironment = {}, bool readOutput = false);
  // The first line the program writes, without its line feed; empty when none
  // came within `timeout`.
  std::string ReadLine(std::chrono::milliseconds timeout);
  // Asks the program to end (SIGTERM), then kills it after a few seconds.
  void End();

 private:
  pid_t m_pid = -1;
  int m_output = -1;
};

}  // namespace vexmora::test
