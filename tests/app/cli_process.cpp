#include "tests/app/cli_process.h"

#include <linux/capability.h>
#include <poll.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace vexmora::test {

TCliProcess::TCliProcess(const std::vector<std::string>& arguments, bool heldToPermissions,
                         const std::string& program, const std::function<void()>& inChild) {
  int out[2];
  int err[2];
  if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  FPid = fork();
  if (FPid < 0) throw std::runtime_error("fork failed");
  if (FPid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[0]);
    close(out[1]);
    close(err[0]);
    close(err[1]);
    // Root overrides permissions only with these capabilities; the program
    // it runs does not get them back. Without root there is nothing to drop.
    if (heldToPermissions) {
      prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
      prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
    }
    if (inChild) inChild();
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  FOut = out[0];
  FErr = err[0];
}

TCliProcess::~TCliProcess() {
  if (FPid > 0) {
    kill(FPid, SIGKILL);
    waitpid(FPid, nullptr, 0);
  }
  if (FOut >= 0) close(FOut);
  if (FErr >= 0) close(FErr);
}

bool TCliProcess::ReadSome() {
  pollfd fds[2] = {{FOut, POLLIN, 0}, {FErr, POLLIN, 0}};
  if (FOut < 0 && FErr < 0) return false;
  if (poll(fds, 2, -1) < 0) return false;
  int* descriptors[2] = {&FOut, &FErr};
  std::string* texts[2] = {&FResult.Out, &FResult.Err};
  for (int i = 0; i < 2; ++i) {
    if (*descriptors[i] < 0 || (fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
    char buffer[4096];
    const ssize_t count = read(*descriptors[i], buffer, sizeof buffer);
    if (count > 0) {
      texts[i]->append(buffer, static_cast<std::size_t>(count));
    } else {
      close(*descriptors[i]);
      *descriptors[i] = -1;
    }
  }
  return true;
}

bool TCliProcess::WaitForOutput(const std::string& text) {
  while (FResult.Out.find(text) == std::string::npos)
    if (!ReadSome()) return false;
  return true;
}

void TCliProcess::Signal(int signal) const { kill(FPid, signal); }

void TCliProcess::SignalTogether(int first, int second) const {
  kill(FPid, SIGSTOP);
  kill(FPid, first);
  kill(FPid, second);
  kill(FPid, SIGCONT);
}

TCliResult TCliProcess::Finish() {
  while (ReadSome()) {
  }
  int status = 0;
  waitpid(FPid, &status, 0);
  FPid = -1;
  FResult.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return FResult;
}

}  // namespace vexmora::test
