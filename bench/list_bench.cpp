// A large conversion list: adds COUNT copies of a short FLV file to the
// application core and reports the time the adding took, the process's peak
// memory and the descriptors it holds with the whole list in place.
//   list_bench FOLDER COUNT
#include <dirent.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/core/app_core.h"
#include "app/core/plain_event_loop.h"
#include "profiles/profile_store.h"
#include "tests/fixtures/flv_fixtures.h"

using namespace vexmora;

namespace {

namespace fs = std::filesystem;

// A line of /proc/self/status in kB ("VmHWM", "VmRSS").
long StatusKilobytes(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  return -1;
}

int OpenDescriptors() {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) count += entry.exists() ? 1 : 0;
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: list_bench FOLDER COUNT\n");
    return 2;
  }
  const fs::path folder = argv[1];
  const int count = std::stoi(argv[2]);
  fs::create_directories(folder / "in");
  fs::create_directories(folder / "out");
  test::TFlvParams params;  // 320x240 FLV1 + MP3, 2 s: a typical short clip
  const std::string sample = test::WriteFlv(params, (folder / "sample.flv").string());
  std::vector<std::string> files;
  for (int i = 0; i < count; ++i) {
    files.push_back((folder / "in" / ("clip" + std::to_string(i) + ".flv")).string());
    fs::copy_file(sample, files.back(), fs::copy_options::overwrite_existing);
  }

  TProfileStore store;
  store.Load(VEXMORA_BENCH_PROFILE_FILE);
  TPlainEventLoop loop;
  TAppCore core(store.Table(), loop);
  if (!core.LoadLibraries()) {
    std::fprintf(stderr, "%s\n", core.LastErrMsg().c_str());
    return 1;
  }
  core.SetOutputFolder((folder / "out").string());
  const long baseKilobytes = StatusKilobytes("VmRSS");
  const int baseDescriptors = OpenDescriptors();

  const auto start = std::chrono::steady_clock::now();
  int added = 0;
  for (const std::string& file : files) added += core.AddFilesToList(file).Added ? 1 : 0;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::printf("listed %d of %d files in %.2f s (%.1f ms each)\n", added, count, seconds, 1000 * seconds / count);
  std::printf("peak memory %.1f MB (%.1f MB before adding), resident now %.1f MB\n",
              static_cast<double>(StatusKilobytes("VmHWM")) / 1024, static_cast<double>(baseKilobytes) / 1024,
              static_cast<double>(StatusKilobytes("VmRSS")) / 1024);
  std::printf("descriptors held by the list: %d\n", OpenDescriptors() - baseDescriptors);
  core.Clear();
  return added == count ? 0 : 1;
}
