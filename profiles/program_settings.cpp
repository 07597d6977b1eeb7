#include "profiles/program_settings.h"

#include <QDir>
#include <QStandardPaths>
#include <QString>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/ini_file.h"
#include "platform/worker_thread.h"

namespace vexmora {

namespace fs = std::filesystem;

namespace {

constexpr const char* ProductFolder = "Orlenta Converter/Vexmora";

// An integer key whose value must lie in [low, high].
int32_t ReadRanged(const TIniSnapshot& file, const char* key, int32_t defaultValue, int32_t low,
                   int32_t high) {
  const int32_t value = file.ReadInteger(SettingsSection, key, defaultValue);
  return value >= low && value <= high ? value : defaultValue;
}

}  // namespace

TSettingsEnvironment CurrentSettingsEnvironment() {
  TSettingsEnvironment environment;
  environment.ProcessorCount = ProcessorCount();
  environment.DocumentsFolder =
      QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
  if (environment.DocumentsFolder.empty())
    environment.DocumentsFolder = QDir::homePath().toStdString();
  return environment;
}

std::string DefaultOutputFolder(const TSettingsEnvironment& environment) {
  return (fs::path(environment.DocumentsFolder) / ProductFolder / environment.OutPutDir).string();
}

std::string DefaultSnapshotFolder(const TSettingsEnvironment& environment) {
  return (fs::path(environment.DocumentsFolder) / ProductFolder / environment.SnapshotDir).string();
}

TProgramSettings DefaultProgramSettings(const TSettingsEnvironment& environment) {
  TProgramSettings settings;
  settings.ThreadCount = std::clamp(environment.ProcessorCount, 1, MaxThreadCount);
  settings.VideoOPP = DefaultOutputFolder(environment);
  settings.ImgOPP = DefaultSnapshotFolder(environment);
  return settings;
}

bool EnsureSettingsFile(const std::string& fileName) {
  std::error_code error;
  if (fs::exists(fileName, error)) return true;
  std::ofstream file(fileName, std::ios::binary);
  file << "[" << SettingsSection << "]\n";
  return static_cast<bool>(file);
}

TProgramSettings ReadProgramSettings(const std::string& fileName,
                                     const TSettingsEnvironment& environment, std::string* problem) {
  namespace key = settings_key;
  const TProgramSettings defaults = DefaultProgramSettings(environment);
  const TIniSnapshot file(fileName);
  if (problem != nullptr) *problem = file.Problem();
  TProgramSettings settings;
  settings.ThreadCount =
      ReadRanged(file, key::ThreadCount, defaults.ThreadCount, 1, MaxThreadCount);
  settings.ThreadPriority = ReadRanged(file, key::ThreadPriority, defaults.ThreadPriority, 0, 3);
  settings.ShowRTPreview =
      file.ReadBool(SettingsSection, key::ShowRTPreview, defaults.ShowRTPreview);
  settings.AfterDone = ReadRanged(file, key::AfterDone, defaults.AfterDone, 0, 5);
  settings.ImageFormats = ReadRanged(file, key::ImageFormats, defaults.ImageFormats, 0, 5);
  settings.AutoCheckNewVer =
      file.ReadBool(SettingsSection, key::AutoCheckNewVer, defaults.AutoCheckNewVer);
  settings.VideoOPP = file.ReadString(SettingsSection, key::VideoOPP, defaults.VideoOPP);
  settings.ImgOPP = file.ReadString(SettingsSection, key::ImgOPP, defaults.ImgOPP);
  settings.profile1 = file.ReadInteger(SettingsSection, key::Profile1, defaults.profile1);
  settings.profile2 = file.ReadInteger(SettingsSection, key::Profile2, defaults.profile2);
  settings.RunMode = ReadRanged(file, key::RunMode, defaults.RunMode, 1, 2);
  settings.ShowRunMode = file.ReadBool(SettingsSection, key::ShowRunMode, defaults.ShowRunMode);
  settings.KeepList = file.ReadBool(SettingsSection, key::KeepList, defaults.KeepList);
  return settings;
}

bool CreateDefaultFolders(const TSettingsEnvironment& environment) {
  bool created = true;
  for (const std::string& folder :
       {DefaultOutputFolder(environment), DefaultSnapshotFolder(environment)}) {
    std::error_code error;
    fs::create_directories(folder, error);
    created = created && !error && fs::is_directory(folder, error);
  }
  return created;
}

bool WriteSettingString(const std::string& fileName, const std::string& key,
                        const std::string& value) {
  return TIniFile(fileName).WriteString(SettingsSection, key, value);
}

bool WriteSettingInteger(const std::string& fileName, const std::string& key, int32_t value) {
  return TIniFile(fileName).WriteInteger(SettingsSection, key, value);
}

bool WriteSettingBool(const std::string& fileName, const std::string& key, bool value) {
  return TIniFile(fileName).WriteBool(SettingsSection, key, value);
}

}  // namespace vexmora
