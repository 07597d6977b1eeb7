/*
 * Opens the media modules with dlopen, checks their major version and the presence of needed
 * functions, and keeps one handle per library. Load runs OpenModule, then Fixup, then AfterLoad,
 * and a library counts as loaded only once the first two have succeeded. Failures leave their
 * reason in FLastErrMsg. The status array is shared by the methods under a recursive lock, because
 * public methods are also called from code that already holds it.
 */
#include "medialib/loader.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "medialib/av_owners.h"
#include "medialib/ffmpeg.h"
#include "medialib/logger.h"
#include "platform/main_thread.h"

namespace vexmora {

namespace {

// How the running module tells its version; returns the major version, or -1
// when the module answers something unexpected.
using TVersionQuery = int (*)(void* function);

// FFmpeg packs its version as major, minor and micro in one integer, with the major from bit 16
// up: 3876196 shifted by 16 gives 59.
int FFmpegMajor(void* function) {
  auto version = reinterpret_cast<unsigned (*)()>(function);
  return static_cast<int>(version() >> 16);
}

int SDLMajor(void* function) {
  // Must match the layout SDL_GetVersion writes, three consecutive bytes, since the function is
  // called through a bare pointer.
  struct TSDLVersion {
    uint8_t major, minor, patch;
  } version{};
  reinterpret_cast<void (*)(TSDLVersion*)>(function)(&version);
  return version.major;
}

struct TLibraryItem {
  TLibrary Lib;
  const char* Name;
  // Kept apart from ExpectedMajor because the two can differ: the SDL module is
  // "libSDL2-2.0.so.0", yet it must answer major 2.
  int Version;                 // the number in the module's file name
  int ExpectedMajor;           // what the version function must answer; -1: not checked
  const char* VersionFunction;
  // May be null only where ExpectedMajor is -1, as OpenModule then does not call it.
  TVersionQuery QueryMajor;
  std::vector<const char*> Functions;  // what the program relies on
};

// Indexed directly by TLibrary, so the rows must stay in the order of the enum; a new library
// needs its row at the same position.
const std::array<TLibraryItem, LibraryCount>& LibraryTable() {
  static const std::array<TLibraryItem, LibraryCount> table{{
      {avCodec, "avcodec", LIBAVCODEC_VERSION_MAJOR, LIBAVCODEC_VERSION_MAJOR, "avcodec_version", FFmpegMajor,
       {"avcodec_find_decoder", "avcodec_find_encoder", "avcodec_open2", "avcodec_send_packet",
        "avcodec_receive_frame", "avcodec_send_frame", "avcodec_receive_packet",
        "avcodec_parameters_to_context", "avcodec_parameters_from_context", "av_bsf_get_by_name"}},
      {avDevice, "avdevice", LIBAVDEVICE_VERSION_MAJOR, LIBAVDEVICE_VERSION_MAJOR, "avdevice_version", FFmpegMajor,
       {"avdevice_register_all"}},
      {avFilter, "avfilter", LIBAVFILTER_VERSION_MAJOR, LIBAVFILTER_VERSION_MAJOR, "avfilter_version", FFmpegMajor,
       {"avfilter_graph_alloc", "avfilter_graph_create_filter", "avfilter_graph_parse_ptr",
        "avfilter_graph_config", "av_buffersrc_add_frame_flags", "av_buffersink_get_frame"}},
      {avFormat, "avformat", LIBAVFORMAT_VERSION_MAJOR, LIBAVFORMAT_VERSION_MAJOR, "avformat_version", FFmpegMajor,
       {"avformat_open_input", "avformat_find_stream_info", "av_read_frame",
        "avformat_alloc_output_context2", "avformat_write_header", "av_interleaved_write_frame",
        "av_write_trailer", "avio_alloc_context", "avio_open2"}},
      {avUtil, "avutil", LIBAVUTIL_VERSION_MAJOR, LIBAVUTIL_VERSION_MAJOR, "avutil_version", FFmpegMajor,
       {"av_log_set_callback", "av_log_set_level", "av_malloc", "av_frame_alloc",
        "av_dict_get", "av_opt_set", "av_rescale_q", "av_audio_fifo_alloc"}},
      {swScale, "swscale", LIBSWSCALE_VERSION_MAJOR, LIBSWSCALE_VERSION_MAJOR, "swscale_version", FFmpegMajor,
       {"sws_getCachedContext", "sws_scale"}},
      {swResample, "swresample", LIBSWRESAMPLE_VERSION_MAJOR, LIBSWRESAMPLE_VERSION_MAJOR, "swresample_version", FFmpegMajor,
       {"swr_alloc_set_opts2", "swr_init", "swr_convert", "swr_set_compensation"}},
      {myUtil, "c", 6, -1, "gnu_get_libc_version", nullptr, {"fopen", "fclose", "snprintf"}},
      {lbSDL, "SDL2-2.0", 0, 2, "SDL_GetVersion", SDLMajor,
       {"SDL_Init", "SDL_OpenAudioDevice", "SDL_PauseAudioDevice",
        "SDL_MixAudioFormat", "SDL_GetNumAudioDrivers", "SDL_GetAudioDriver"}},
  }};
  return table;
}

std::string DefaultFileName(const TLibraryItem& item) {
  return "lib" + std::string(item.Name) + ".so." + std::to_string(item.Version);
}

// dlerror also clears the message it returns, so call this once per failure and before another dl
// function replaces the reason.
std::string LastDlError() {
  const char* error = dlerror();
  return error != nullptr ? error : "unknown error";
}

// "Load library %s error: %s"
std::string LoadLibraryError(const std::string& fileName, const std::string& reason) {
  return "Load library " + fileName + " error: " + reason;
}

// "Load function %s@%s error: %s"
std::string LoadFunctionError(const std::string& function, const std::string& fileName,
                              const std::string& reason) {
  return "Load function " + function + "@" + fileName + " error: " + reason;
}

void CheckNotEmpty(TLibraries libraries) {
  if (libraries.Empty()) throw std::invalid_argument("empty library set");
}

}  // namespace

TFFmpegLoader& TFFmpegLoader::Instance() {
  static TFFmpegLoader loader;
  return loader;
}

TFFmpegLoader::~TFFmpegLoader() {
  // Takes no lock; UnloadLocked does nothing harmful for libraries that were not opened.
  for (int i = 0; i < LibraryCount; ++i) UnloadLocked(static_cast<TLibrary>(i));
}

std::string TFFmpegLoader::LibraryPath() const {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  return FLibraryPath;
}

void TFFmpegLoader::SetLibraryPath(const std::string& path) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  FLibraryPath = path;
}

std::string TFFmpegLoader::LastErrMsg() const {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  return FLastErrMsg;
}

// Also called by OpenModule and Fixup while the lock is held, which works only because the mutex
// is recursive.
std::string TFFmpegLoader::FileName(TLibrary library) const {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  const std::string& custom = FStatus[library].Name;
  return custom.empty() ? DefaultFileName(LibraryTable()[library]) : custom;
}

void TFFmpegLoader::SetLibraryName(TLibrary library, const std::string& fileName) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  // Affects the next opening only. A library that already has a handle keeps its module until it
  // is unloaded.
  FStatus[library].Name = fileName;
}

bool TFFmpegLoader::Load(TLibrary library) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  return LoadLocked(library);
}

bool TFFmpegLoader::Load(TLibraries libraries) {
  CheckNotEmpty(libraries);
  std::lock_guard<std::recursive_mutex> guard(FLock);
  for (int i = 0; i < LibraryCount; ++i) {
    auto library = static_cast<TLibrary>(i);
    if (libraries.Contains(library) && !LoadLocked(library)) {
      // Closes every member of the set, including those loaded before this call. Unload leaves
      // FLastErrMsg alone, so the reason for the failure survives.
      Unload(libraries);
      return false;
    }
  }
  return true;
}

bool TFFmpegLoader::Loaded(TLibrary library) const {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  return LoadedLocked(library);
}

bool TFFmpegLoader::Loaded(TLibraries libraries) const {
  CheckNotEmpty(libraries);
  std::lock_guard<std::recursive_mutex> guard(FLock);
  for (int i = 0; i < LibraryCount; ++i) {
    auto library = static_cast<TLibrary>(i);
    if (libraries.Contains(library) && !LoadedLocked(library)) return false;
  }
  return true;
}

void TFFmpegLoader::Unload(TLibrary library) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  UnloadLocked(library);
}

void TFFmpegLoader::Unload(TLibraries libraries) {
  // Unlike Load and Loaded, this accepts an empty set, which simply matches nothing.
  std::lock_guard<std::recursive_mutex> guard(FLock);
  for (int i = 0; i < LibraryCount; ++i) {
    auto library = static_cast<TLibrary>(i);
    if (libraries.Contains(library)) UnloadLocked(library);
  }
}

bool TFFmpegLoader::LoadedLocked(TLibrary library) const {
  // A handle alone is not enough: between OpenModule and Fixup the module is open but its
  // functions are unchecked.
  return FStatus[library].Handle != nullptr && FStatus[library].Fixuped;
}

bool TFFmpegLoader::LoadLocked(TLibrary library) {
  TLibraryStatus& status = FStatus[library];
  // An open module is not opened again, so repeated loads hold a single dlopen reference, which
  // one unload releases.
  if (status.Handle == nullptr && !OpenModule(library)) return false;
  if (!status.Fixuped) status.Fixuped = Fixup(library);
  if (!status.Fixuped) {
    // Drops the handle as well, so that a later attempt starts again with OpenModule and sees a
    // changed path or name.
    UnloadLocked(library);
    return false;
  }
  // Runs on each successful call, even for a library already loaded, so setting InstallLogger and
  // loading avUtil again installs the callback.
  AfterLoad(library);
  return true;
}

// Opens the module from `LibraryPath` when the file is there, otherwise by its
// bare name through the system's search (where the linked copy already is).
bool TFFmpegLoader::OpenModule(TLibrary library) {
  const std::filesystem::path fileName = FileName(library);
  std::filesystem::path folder = fileName.parent_path();
  // A folder given in the custom file name takes precedence over FLibraryPath.
  if (folder.empty()) folder = FLibraryPath;
  const std::filesystem::path fullName = folder / fileName.filename();

  std::error_code ignored;
  const bool inFolder = !folder.empty() && std::filesystem::exists(fullName, ignored);
  // Without a slash in the name, dlopen uses the system's search, so an absent file in the folder
  // is no failure by itself.
  const std::string target = inFolder ? fullName.string() : fileName.filename().string();
  // RTLD_NOW resolves the module's function references at once, so an unresolved one fails here
  // and not at a first call later. RTLD_LOCAL keeps its symbols from serving modules loaded
  // afterwards.
  void* handle = dlopen(target.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    FLastErrMsg = LoadLibraryError(fullName.string(), LastDlError());
    return false;
  }

  const TLibraryItem& item = LibraryTable()[library];
  void* versionFunction = dlsym(handle, item.VersionFunction);
  // A missing version function is passed over here; Fixup looks it up first and reports it by
  // name.
  if (versionFunction != nullptr && item.ExpectedMajor >= 0) {
    const int major = item.QueryMajor(versionFunction);
    if (major != item.ExpectedMajor) {
      FLastErrMsg = LoadLibraryError(fullName.string(), "major version " + std::to_string(major) + " found, " +
                               std::to_string(item.ExpectedMajor) + " expected");
      // The handle is not yet in FStatus, so UnloadLocked could not release it.
      dlclose(handle);
      return false;
    }
  }
  FStatus[library].Handle = handle;
  return true;
}

// Looks each function up by name and tests the result against null; the addresses are not kept.
// The search stops at the first one missing, so FLastErrMsg names that one.
bool TFFmpegLoader::Fixup(TLibrary library) {
  const TLibraryItem& item = LibraryTable()[library];
  void* handle = FStatus[library].Handle;
  const auto found = [&](const char* function) {
    // Clears any older error, so the text read after a failed lookup belongs to that lookup.
    dlerror();
    if (dlsym(handle, function) != nullptr) return true;
    FLastErrMsg = LoadFunctionError(function, FileName(library), LastDlError());
    return false;
  };
  // The version function first: a library too old for it names that one.
  // The owners' release functions last.
  const std::vector<const char*> releases = OwnerReleaseFunctions(library);
  return found(item.VersionFunction) && std::all_of(item.Functions.begin(), item.Functions.end(), found) &&
         std::all_of(releases.begin(), releases.end(), found);
}

// Setup that needs a checked module, run with the loader's lock held; libraries without a case
// need none.
void TFFmpegLoader::AfterLoad(TLibrary library) {
  switch (library) {
    case avUtil:
      if (InstallLogger) TFFLogger::Instance().InstallAVLogCallback();
      break;
    // avFormat: "unicode:utf8:" names need no registration any more; they are
    // opened through our own I/O context (unicode_io.h).
    case avDevice:
      avdevice_register_all();
      break;
    default:
      break;
  }
}

void TFFmpegLoader::UnloadLocked(TLibrary library) {
  TLibraryStatus& status = FStatus[library];
  // The custom name stays in the status, so the next load uses it again.
  status.Fixuped = false;
  if (status.Handle != nullptr) {
    dlclose(status.Handle);
    status.Handle = nullptr;
  }
}

TCodecLock& CodecLock() {
  // Created on first use, so code running during static initialization can already take it.
  static TCodecLock lock;
  return lock;
}

}  // namespace vexmora
