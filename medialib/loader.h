#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>

#include "platform/waits.h"

namespace vexmora {

// The libraries the program asks for, in loading order.
enum TLibrary { avCodec, avDevice, avFilter, avFormat, avUtil, swScale, swResample, myUtil, lbSDL };
constexpr int LibraryCount = lbSDL + 1;

// A set of libraries.
class TLibraries {
 public:
  constexpr TLibraries() = default;
  constexpr TLibraries(std::initializer_list<TLibrary> libraries) {
    for (TLibrary library : libraries) FBits |= Bit(library);
  }
  constexpr bool Contains(TLibrary library) const { return (FBits & Bit(library)) != 0; }
  constexpr bool Empty() const { return FBits == 0; }

 private:
  static constexpr uint32_t Bit(TLibrary library) { return 1u << static_cast<unsigned>(library); }
  uint32_t FBits = 0;
};

// What the converter, the probe and the player need.
inline constexpr TLibraries ConverterLibraries{avCodec, avFilter, avFormat, avUtil,
                                               swScale, swResample, myUtil};
inline constexpr TLibraries ProbeLibraries{avCodec, avFormat, avUtil, swScale, myUtil};
inline constexpr TLibraries PlayerLibraries{avCodec, avFormat, avUtil, swScale,
                                            swResample, myUtil, lbSDL};

// Checks and holds the media libraries. They are linked at build time; loading
// a library opens its module again, binds the functions the program relies on
// and checks that it answers in the major version the program was built for,
// so a mismatched installation is reported as a clean failure instead of a
// crash deep inside a conversion.
class TFFmpegLoader {
 public:
  static TFFmpegLoader& Instance();

  TFFmpegLoader(const TFFmpegLoader&) = delete;
  TFFmpegLoader& operator=(const TFFmpegLoader&) = delete;

  bool Load(TLibrary library);
  // Loads the members in order; on the first failure unloads the whole set.
  // An empty set is a programming error (std::invalid_argument).
  bool Load(TLibraries libraries);
  bool Loaded(TLibrary library) const;
  bool Loaded(TLibraries libraries) const;
  void Unload(TLibrary library);
  void Unload(TLibraries libraries);

  std::string LibraryPath() const;
  void SetLibraryPath(const std::string& path);
  std::string LastErrMsg() const;

  // The module file a library is loaded from, e.g. "libavcodec.so.59".
  std::string FileName(TLibrary library) const;
  // Replaces the module file of one library; empty restores the default.
  // Lets tests point a library at a missing or wrong module.
  void SetLibraryName(TLibrary library, const std::string& fileName);

  // Install the library log callback whenever the utility library is loaded.
  bool InstallLogger = true;

 private:
  struct TLibraryStatus {
    std::string Name;  // overrides the file name when not empty
    void* Handle = nullptr;
    bool Fixuped = false;
  };

  TFFmpegLoader() = default;
  ~TFFmpegLoader();

  bool LoadLocked(TLibrary library);
  void UnloadLocked(TLibrary library);
  bool LoadedLocked(TLibrary library) const;
  bool OpenModule(TLibrary library);
  bool Fixup(TLibrary library);
  void AfterLoad(TLibrary library);

  mutable std::recursive_mutex FLock;
  std::array<TLibraryStatus, LibraryCount> FStatus{};
  std::string FLibraryPath;
  std::string FLastErrMsg;
};

// The process-wide lock held around every codec open and close and every
// stream-information probe. A main thread waiting for it keeps serving
// synchronous calls of workers, so a worker that logs while holding it cannot
// deadlock against the main thread.
using TCodecLock = TServedRecursiveMutex;

TCodecLock& CodecLock();

using TCodecLockGuard = std::lock_guard<TCodecLock>;

}  // namespace vexmora
