/*
 * Loads frame hook modules from shared libraries and runs them over pictures. AddFrameHookModule
 * finds a module's entry points, configures it and appends it to the caller's list;
 * RunFrameHookModules then calls the entries in that order on the same planes, so a later module
 * sees what an earlier one drew. ReleaseFrameHookModules ends the entries but leaves the libraries
 * loaded.
 */
#include "component/frame_hook_modules.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace vexmora {

namespace {

// Module files are loaded once per process and stay loaded.
void* ModuleHandle(const std::string& fileName) {
  static std::mutex lock;
  static std::map<std::string, void*> modules;
  std::lock_guard<std::mutex> guard(lock);
  const auto known = modules.find(fileName);
  if (known != modules.end()) return known->second;
  // RTLD_LOCAL keeps the modules' equally named entry points out of each other's symbol lookup.
  void* handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // dlerror clears its message when read, so it is called once and kept.
    const char* error = dlerror();
    av_log(nullptr, AV_LOG_ERROR, "%s\n", error != nullptr ? error : "cannot load module");
    // A failed load is not remembered, so a later call tries the file again.
    return nullptr;
  }
  modules[fileName] = handle;
  return handle;
}

}  // namespace

int AddFrameHookModule(TFrameHookList& list, const std::vector<std::string>& arguments) {
  if (arguments.empty()) return -2;
  const std::string& name = arguments[0];
  void* handle = ModuleHandle(name);
  if (handle == nullptr) return -1;

  TFrameHookEntry entry;
  entry.Configure = reinterpret_cast<TFrameHookConfigure>(dlsym(handle, "Configure"));
  entry.Process = reinterpret_cast<TFrameHookProcess>(dlsym(handle, "Process"));
  entry.Release = reinterpret_cast<TFrameHookRelease>(dlsym(handle, "Release"));
  if (entry.Process == nullptr) {
    av_log(nullptr, AV_LOG_ERROR, "Failed to find Process entrypoint in %s\n", name.c_str());
    return -2;
  }
  // Configure may be missing only when there is nothing to pass beyond the module name; Release is
  // optional.
  if (entry.Configure == nullptr && arguments.size() > 1) {
    av_log(nullptr, AV_LOG_ERROR, "Failed to find Configure entrypoint in %s\n", name.c_str());
    return -2;
  }
  if (entry.Configure != nullptr) {
    // Configure receives writable strings, so it gets copies. They last only for this call, and a
    // module must duplicate what it wants to keep.
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    for (std::string& argument : copies) argv.push_back(argument.data());
    if (entry.Configure(&entry.ctx, static_cast<int32_t>(argv.size()), argv.data()) != 0) {
      av_log(nullptr, AV_LOG_ERROR, "Failed to Configure %s\n", name.c_str());
      return -22;
    }
  }
  list.push_back(entry);
  return 0;
}

void RunFrameHookModules(TFrameHookList& list, TPicturePlanes* picture, int pixelFormat, int width,
                         int height, int64_t pts) {
  for (TFrameHookEntry& entry : list) entry.Process(entry.ctx, picture, pixelFormat, width, height, pts);
}

void ReleaseFrameHookModules(TFrameHookList& list) {
  for (TFrameHookEntry& entry : list)
    if (entry.Release != nullptr) entry.Release(entry.ctx);
  // Emptying the list makes a second call harmless, which matters because cleanup, a stopped hook
  // and the destructor all come here.
  list.clear();
}

}  // namespace vexmora
