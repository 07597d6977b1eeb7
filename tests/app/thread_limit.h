#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace vexmora::test {

// A child process that may have no thread beside its main one, as under a
// pids limit: a pids cgroup of one process when the tests run as root (the
// process limit does not hold for root), RLIMIT_NPROC otherwise (the user's
// processes already exceed 1). Available() is false where neither can be set.
class TThreadLimit {
 public:
  TThreadLimit() {
    if (geteuid() != 0) {
      FAvailable = true;
      return;
    }
    for (const std::string root : {"/sys/fs/cgroup/pids", "/sys/fs/cgroup"}) {
      if (!std::filesystem::exists(root + "/cgroup.procs")) continue;
      const std::string group = root + "/vexmora-test-" + std::to_string(getpid());
      std::error_code error;
      if (!std::filesystem::create_directory(group, error)) continue;
      std::ofstream(group + "/pids.max") << "1";
      if (std::filesystem::exists(group + "/pids.max")) {
        FGroup = group;
        FProcs = group + "/cgroup.procs";
        FAvailable = true;
        return;
      }
      std::filesystem::remove(group, error);
    }
  }
  ~TThreadLimit() {
    std::error_code error;
    if (!FGroup.empty()) std::filesystem::remove(FGroup, error);
  }
  TThreadLimit(const TThreadLimit&) = delete;
  TThreadLimit& operator=(const TThreadLimit&) = delete;

  bool Available() const { return FAvailable; }

  // In the child, before it starts the program.
  void Enter() const {
    if (FProcs.empty()) {
      const rlimit one{1, 1};
      setrlimit(RLIMIT_NPROC, &one);
      return;
    }
    const int procs = open(FProcs.c_str(), O_WRONLY | O_CLOEXEC);
    if (procs >= 0) {
      const ssize_t written = write(procs, "0", 1);  // "0": the writing process
      static_cast<void>(written);
      close(procs);
    }
  }

 private:
  bool FAvailable = false;
  std::string FGroup;
  std::string FProcs;
};

}  // namespace vexmora::test
