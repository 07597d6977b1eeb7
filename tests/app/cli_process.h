#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace vexmora::test {

struct TCliResult {
  int ExitCode = -1;  // -1 when the program did not exit normally
  std::string Out;
  std::string Err;
};

// vexmora-cli (or another `program`) run as a child process with the
// environment of the test. With `heldToPermissions` the child obeys file
// permissions even when the tests run as root.
class TCliProcess {
 public:
  // `inChild` runs in the child just before the program starts (only
  // async-signal-safe calls).
  explicit TCliProcess(const std::vector<std::string>& arguments, bool heldToPermissions = false,
                       const std::string& program = VEXMORA_CLI, const std::function<void()>& inChild = {});
  ~TCliProcess();
  TCliProcess(const TCliProcess&) = delete;
  TCliProcess& operator=(const TCliProcess&) = delete;

  // Reads standard output until a line containing `text` arrived; false at its end.
  bool WaitForOutput(const std::string& text);
  void Signal(int signal) const;
  // Two signals that reach the program together: it is held while they are
  // sent (two of one kind could merge into one while the first is pending).
  void SignalTogether(int first, int second) const;
  // Reads everything left and waits for the exit.
  TCliResult Finish();

 private:
  // Reads whatever is available on either stream; false once both ended.
  bool ReadSome();

  pid_t FPid = -1;
  int FOut = -1;
  int FErr = -1;
  TCliResult FResult;
};

inline TCliResult RunCli(const std::vector<std::string>& arguments) { return TCliProcess(arguments).Finish(); }

}  // namespace vexmora::test
