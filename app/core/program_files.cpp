#include "app/core/program_files.h"

#include <filesystem>
#include <utility>

#include "app/core/app_core.h"
#include "platform/program_folder.h"
#include "profiles/language_texts.h"

namespace vexmora {

namespace fs = std::filesystem;

TProgramFiles::TProgramFiles() : TProgramFiles(ProgramFolder()) {}

TProgramFiles::TProgramFiles(std::string folder) : FFolder(std::move(folder)) {}

std::string TProgramFiles::SettingsFile() const { return (fs::path(FFolder) / SettingsFileName).string(); }

std::string TProgramFiles::ProfileFile() const { return (fs::path(FFolder) / ProfileFileName).string(); }

TProgramStart TProgramFiles::Start(bool createDefaultFolders) {
  TProgramStart start;
  LanguageTexts() = LoadLanguageTexts((fs::path(FFolder) / LanguageFileName).string(), &start.Warnings);
  FEnvironment = CurrentSettingsEnvironment();
  FEnvironment.OutPutDir = LanguageTexts().Main.OutPutDir;
  FEnvironment.SnapshotDir = LanguageTexts().Main.SnapshotDir;
  EnsureSettingsFile(SettingsFile());
  std::string settingsProblem;
  FSettings = ReadProgramSettings(SettingsFile(), FEnvironment, &settingsProblem);
  if (!settingsProblem.empty()) start.Warnings.push_back(settingsProblem);
  if (createDefaultFolders) CreateDefaultFolders(FEnvironment);

  const std::string file = ProfileFile();
  try {
    FProfiles.Load(file);
  } catch (const std::exception& failure) {
    start.Error = LanguageTexts().Dialog.OpenDefaultFileErr + "(" + file + ": " + failure.what() + ")";
    return start;
  }
  start.Warnings.insert(start.Warnings.end(), FProfiles.Warnings().begin(), FProfiles.Warnings().end());
  // Without profiles the program starts with empty lists; the user hears why.
  if (FProfiles.LoadedProfiles().empty()) {
    std::error_code error;
    const TDialogTexts& texts = LanguageTexts().Dialog;
    start.Warnings.push_back(
        WithValue(fs::exists(file, error) ? texts.ProfileFileEmpty : texts.ProfileFileNotFound, file));
  }
  start.Ok = true;
  return start;
}

void TProgramFiles::Configure(TAppCore& core) const {
  core.KeptOutputs().SetListFile((fs::path(FFolder) / KeptOutputsFileName).string());
  core.SetOutputFolder(FSettings.VideoOPP);
  core.SetThreadCount(FSettings.ThreadCount);
  core.SetThreadPriority(FSettings.ThreadPriority);
  core.SetAfterConverterDone(FSettings.AfterDone);
  if (!FProfiles.Table().Cell(FSettings.profile1, FSettings.profile2).empty())
    core.SetProfileSelection(FSettings.profile1, FSettings.profile2);
}

void TProgramFiles::SaveRunMode(int32_t runMode, bool showRunMode) {
  FSettings.RunMode = runMode;
  FSettings.ShowRunMode = showRunMode;
  WriteSettingInteger(SettingsFile(), settings_key::RunMode, runMode);
  WriteSettingBool(SettingsFile(), settings_key::ShowRunMode, showRunMode);
}

void TProgramFiles::TakeOptions(const TProgramSettings& chosen, TAppCore& core) {
  const int32_t profile1 = FSettings.profile1;
  const int32_t profile2 = FSettings.profile2;
  const int32_t runMode = FSettings.RunMode;
  FSettings = chosen;
  FSettings.profile1 = profile1;
  FSettings.profile2 = profile2;
  FSettings.RunMode = runMode;
  core.SetOutputFolder(FSettings.VideoOPP);
  core.SetThreadCount(FSettings.ThreadCount);
  core.SetThreadPriority(FSettings.ThreadPriority);
  core.SetAfterConverterDone(FSettings.AfterDone);
}

void TProgramFiles::SaveOutputFolder(const std::string& folder) {
  FSettings.VideoOPP = folder;
  WriteSettingString(SettingsFile(), settings_key::VideoOPP, folder);
}

void TProgramFiles::SaveSnapshotFolder(const std::string& folder) {
  FSettings.ImgOPP = folder;
  WriteSettingString(SettingsFile(), settings_key::ImgOPP, folder);
}

void TProgramFiles::SaveSnapshotFormat(int32_t imageFormat) {
  FSettings.ImageFormats = imageFormat;
  WriteSettingInteger(SettingsFile(), settings_key::ImageFormats, imageFormat);
}

void TProgramFiles::SaveProfileSelection(int32_t group, int32_t profile) {
  FSettings.profile1 = group;
  FSettings.profile2 = profile;
  WriteSettingInteger(SettingsFile(), settings_key::Profile1, group);
  WriteSettingInteger(SettingsFile(), settings_key::Profile2, profile);
}

}  // namespace vexmora
