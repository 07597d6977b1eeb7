#include "profiles/program_options.h"

#include <filesystem>

namespace vexmora {

namespace {

bool IsDirectory(const std::string& folder) {
  std::error_code error;
  return !folder.empty() && std::filesystem::is_directory(folder, error);
}

}  // namespace

std::vector<std::string> ProcessesItems(int32_t processorCount, const std::string& recommended) {
  std::vector<std::string> items;
  for (int32_t count = 1; count <= MaxThreadCount; ++count) {
    std::string item = std::to_string(count);
    if (count == processorCount) item += " ( " + recommended + " )";
    items.push_back(std::move(item));
  }
  return items;
}

bool IsOpticalFileSystem(const std::string& fileSystemType) {
  return fileSystemType == "iso9660" || fileSystemType == "udf";
}

TChosenFolderProblem CheckChosenFolder(const std::string& folder,
                                       const std::function<std::string(const std::string& folder)>& fileSystemOf) {
  if (!IsDirectory(folder)) return TChosenFolderProblem::Missing;
  if (IsOpticalFileSystem(fileSystemOf(folder))) return TChosenFolderProblem::OpticalDisc;
  return TChosenFolderProblem::None;
}

void WriteOptionsKeys(const std::string& settingsFile, const TProgramSettings& chosen) {
  namespace key = settings_key;
  WriteSettingInteger(settingsFile, key::ThreadCount, chosen.ThreadCount);
  WriteSettingInteger(settingsFile, key::ThreadPriority, chosen.ThreadPriority);
  WriteSettingBool(settingsFile, key::ShowRunMode, chosen.ShowRunMode);
  WriteSettingInteger(settingsFile, key::AfterDone, chosen.AfterDone);
  WriteSettingInteger(settingsFile, key::ImageFormats, chosen.ImageFormats);
  WriteSettingBool(settingsFile, key::ShowRTPreview, chosen.ShowRTPreview);
  WriteSettingBool(settingsFile, key::AutoCheckNewVer, chosen.AutoCheckNewVer);
  WriteSettingBool(settingsFile, key::KeepList, chosen.KeepList);
}

TOptionsFolderProblem ApplyOptionsFolders(const std::string& settingsFile, const std::string& outputFolder,
                                          const std::string& snapshotFolder, TProgramSettings& settings) {
  if (!IsDirectory(outputFolder)) return TOptionsFolderProblem::OutputFolder;
  settings.VideoOPP = outputFolder;
  WriteSettingString(settingsFile, settings_key::VideoOPP, outputFolder);
  if (!IsDirectory(snapshotFolder)) return TOptionsFolderProblem::SnapshotFolder;
  settings.ImgOPP = snapshotFolder;
  WriteSettingString(settingsFile, settings_key::ImgOPP, snapshotFolder);
  return TOptionsFolderProblem::None;
}

}  // namespace vexmora
