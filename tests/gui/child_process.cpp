/*
 * Runs a program as a child process, hands its output over line by line when asked, and makes sure
 * it is gone at the end. `Start` builds the argument and environment arrays, spawns the program
 * and leaves the process id and the read end of the pipe in the members. `ReadLine` takes its
 * bytes from that pipe, and `End` closes it before it stops and reaps the child.
 */
#include "tests/gui/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace vexmora::test {

namespace {

// Waits up to `timeout` for the child to end; true when it has.
bool Reaped(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The check comes before the clock, so even a zero `timeout` looks once. A successful waitpid
  // also removes the zombie.
  do {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

}  // namespace

bool TChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                          const std::vector<std::string>& extraEnvironment, bool readOutput) {
  // The spawn call wants arrays of mutable `char*` closed by a null pointer. `texts` is complete
  // before the first pointer is taken, since a growing vector would move its strings.
  std::vector<std::string> texts{program};
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);

  std::vector<std::string> variables = extraEnvironment;
  const auto replaced = [&extraEnvironment](const std::string& variable) {
    // The name keeps its '=': an inherited "PATH=/bin" is compared as "PATH=", so an extra
    // "PATHS=x" does not displace it.
    const std::string name = variable.substr(0, variable.find('=') + 1);
    for (const std::string& extra : extraEnvironment)
      if (extra.compare(0, name.size(), name) == 0) return true;
    return false;
  };
  for (char** variable = environ; *variable != nullptr; ++variable)
    if (!replaced(*variable)) variables.emplace_back(*variable);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);

  int pipe[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (readOutput) {
    // Both pipe ends close when the program is executed; the duplicate on standard output does not
    // inherit that flag and stays open.
    if (::pipe2(pipe, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
  }
  const int spawned = posix_spawnp(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (readOutput) {
    ::close(pipe[1]);
    m_output = pipe[0];
  }
  if (spawned != 0) m_pid = -1;
  return spawned == 0;
}

std::string TChildProcess::ReadLine(std::chrono::milliseconds timeout) {
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (m_output >= 0) {
    // One deadline covers the whole line, so a program that writes a byte now and then cannot
    // stretch the wait.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd ready{m_output, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return {};
    char c = 0;
    // Reading single bytes leaves whatever follows the line feed in the pipe for the next call.
    // Output that ends before a line feed gives an empty result.
    if (::read(m_output, &c, 1) != 1) return {};
    if (c == '\n') return line;
    line += c;
  }
  return {};
}

void TChildProcess::End() {
  if (m_output >= 0) ::close(m_output);
  m_output = -1;
  // kill() takes -1 as every process it may signal, so only a positive id may get past here.
  if (m_pid <= 0) return;
  ::kill(m_pid, SIGTERM);
  if (!Reaped(m_pid, std::chrono::seconds(3))) {
    ::kill(m_pid, SIGKILL);
    Reaped(m_pid, std::chrono::seconds(3));
  }
  m_pid = -1;
}

}  // namespace vexmora::test
