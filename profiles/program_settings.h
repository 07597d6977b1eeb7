#pragma once

// The settings file Options.kjs: one section "Options" with thirteen keys. Read
// once at start; afterwards single keys are written as they change.

#include <cstdint>
#include <string>

namespace vexmora {

inline constexpr const char* SettingsFileName = "Options.kjs";
inline constexpr const char* SettingsSection = "Options";

// Keys of section Options.
namespace settings_key {
inline constexpr const char* ThreadCount = "ThreadCount";
inline constexpr const char* ThreadPriority = "ThreadPriority";
inline constexpr const char* ShowRTPreview = "ShowRTPreview";
inline constexpr const char* AfterDone = "AfterDone";
inline constexpr const char* ImageFormats = "ImageFormats";
inline constexpr const char* AutoCheckNewVer = "AutoCheckNewVer";
inline constexpr const char* VideoOPP = "VideoOPP";
inline constexpr const char* ImgOPP = "ImgOPP";
inline constexpr const char* Profile1 = "profile1";
inline constexpr const char* Profile2 = "profile2";
inline constexpr const char* RunMode = "RunMode";
inline constexpr const char* ShowRunMode = "ShowRunMode";
inline constexpr const char* KeepList = "KeepList";
}  // namespace settings_key

inline constexpr int32_t MaxThreadCount = 20;

struct TProgramSettings {
  int32_t ThreadCount = 1;     // 1-20 files converted at once
  int32_t ThreadPriority = 2;  // 0 idle, 1 lowest, 2 lower, 3 normal
  bool ShowRTPreview = true;
  int32_t AfterDone = 1;  // 0 nothing, 1 open folder, 2 exit, 3 shut down, 4 hibernate, 5 stand by
  int32_t ImageFormats = 0;  // 0 BMP, 1 JPEG, 2 GIF, 3 PNG, 4 TIFF, 5 the sixth format
  bool AutoCheckNewVer = true;
  std::string VideoOPP;  // output folder
  std::string ImgOPP;    // snapshot folder
  int32_t profile1 = 0;  // selected profile group
  int32_t profile2 = 0;  // selected profile in the group
  int32_t RunMode = 1;   // 1 standard, 2 wizard
  bool ShowRunMode = true;
  bool KeepList = false;  // the conversion list comes back after a clean end too

  bool operator==(const TProgramSettings&) const = default;
};

// What the defaults depend on.
struct TSettingsEnvironment {
  int32_t ProcessorCount = 1;
  std::string DocumentsFolder;           // the user's documents folder
  std::string OutPutDir = "OutPut";      // language text Main/OutPutDir
  std::string SnapshotDir = "Snapshot";  // language text Main/SnapshotDir
};

// The environment of this process: hardware_concurrency and the documents
// folder of the desktop; the two folder names stay at their defaults.
TSettingsEnvironment CurrentSettingsEnvironment();

// <documents>/Orlenta Converter/Vexmora/<name>
std::string DefaultOutputFolder(const TSettingsEnvironment& environment);
std::string DefaultSnapshotFolder(const TSettingsEnvironment& environment);

// Every key at its default; the thread count is the processor count, kept
// within 1 to 20.
TProgramSettings DefaultProgramSettings(const TSettingsEnvironment& environment);

// Creates the file with the single line "[Options]" when it does not exist.
bool EnsureSettingsFile(const std::string& fileName);

// Reads all thirteen keys. A missing key, a number that is not one, or a number
// outside the key's range gives the default; booleans are true for any
// non-zero integer. Why the file is damaged or cannot be read, naming it,
// goes to `problem` (empty when it read whole).
TProgramSettings ReadProgramSettings(const std::string& fileName,
                                     const TSettingsEnvironment& environment, std::string* problem = nullptr);

// Creates both default folders with any missing parents (whatever the keys
// name). False when one of them cannot be created.
bool CreateDefaultFolders(const TSettingsEnvironment& environment);

// Single-key writers of section Options; each opens, writes and closes the
// file. Their result may be ignored: a failed settings write is not reported.
bool WriteSettingString(const std::string& fileName, const std::string& key,
                        const std::string& value);
bool WriteSettingInteger(const std::string& fileName, const std::string& key, int32_t value);
bool WriteSettingBool(const std::string& fileName, const std::string& key, bool value);

}  // namespace vexmora
