#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "medialib/rgb_convert.h"

namespace vexmora {

// Entry points of an external frame-hook module (a shared library).
using TFrameHookConfigure = int32_t (*)(void** ctx, int32_t argc, char** argv);
// The picture is four plane pointers followed by four line sizes.
using TFrameHookProcess = void (*)(void* ctx, TPicturePlanes* picture, int32_t pixelFormat,
                                   int32_t width, int32_t height, int64_t pts);
using TFrameHookRelease = void (*)(void* ctx);

// One loaded module instance.
struct TFrameHookEntry {
  TFrameHookConfigure Configure = nullptr;
  TFrameHookProcess Process = nullptr;
  TFrameHookRelease Release = nullptr;
  void* ctx = nullptr;
};

using TFrameHookList = std::vector<TFrameHookEntry>;

// Loads argv[0] (once per process) and configures an instance with the
// arguments: 0, or -2 (no arguments, entry point missing), -1 (cannot load),
// -12 (no memory), -22 (configuration refused).
int AddFrameHookModule(TFrameHookList& list, const std::vector<std::string>& arguments);
void RunFrameHookModules(TFrameHookList& list, TPicturePlanes* picture, int pixelFormat, int width,
                         int height, int64_t pts);
void ReleaseFrameHookModules(TFrameHookList& list);

}  // namespace vexmora
