#include "platform/program_folder.h"

#include <unistd.h>  // access

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace vexmora {

namespace fs = std::filesystem;

namespace {

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

std::string WithoutTrailingSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

bool IsWritableFolder(const std::string& folder) {
  std::error_code error;
  return !folder.empty() && fs::is_directory(folder, error) && access(folder.c_str(), W_OK) == 0;
}

// A portable copy (or the build tree) has its delivered files beside the
// program. An installed bin/ never has them, so the program keeps its files in
// the user's configuration folder there, also when it could write to bin/
// (the administrator's account can).
bool IsPortableFolder(const std::string& folder) {
  std::error_code error;
  return IsWritableFolder(folder) && fs::is_regular_file(fs::path(folder) / DeliveredProgramFiles().front(), error);
}

void CopyMissingDeliveredFiles(const std::string& target,
                               const std::vector<std::string>& deliveredFolders) {
  for (const std::string& name : DeliveredProgramFiles()) {
    std::error_code error;
    const fs::path destination = fs::path(target) / name;
    if (fs::exists(destination, error)) continue;
    for (const std::string& folder : deliveredFolders) {
      const fs::path source = fs::path(folder) / name;
      if (!fs::is_regular_file(source, error)) continue;
      fs::create_directories(destination.parent_path(), error);
      fs::copy_file(source, destination, error);
      break;
    }
  }
}

}  // namespace

const std::vector<std::string>& DeliveredProgramFiles() {
  static const std::vector<std::string> files{"VXMRA.qzt", "Languages/En.lang"};
  return files;
}

std::string ResolveProgramFolder(const TProgramFolderSources& sources) {
  std::error_code error;
  if (!sources.Override.empty()) {
    // An override is a program folder like the configuration folder: it
    // receives the delivered files it does not hold.
    const std::string folder = WithoutTrailingSlash(sources.Override);
    fs::create_directories(folder, error);
    CopyMissingDeliveredFiles(folder, sources.DeliveredFolders);
    return folder;
  }
  if (IsPortableFolder(sources.ExecutableFolder))
    return WithoutTrailingSlash(sources.ExecutableFolder);

  const std::string folder = (fs::path(sources.ConfigHome) / "vexmora").string();
  fs::create_directories(folder, error);
  CopyMissingDeliveredFiles(folder, sources.DeliveredFolders);
  return folder;
}

std::string ExecutableFolder() {
  std::error_code error;
  const fs::path executable = fs::read_symlink("/proc/self/exe", error);
  return error ? std::string() : executable.parent_path().string();
}

TProgramFolderSources CurrentProgramFolderSources() {
  TProgramFolderSources sources;
  sources.Override = EnvironmentValue(ProgramFolderVariable);
  sources.ExecutableFolder = ExecutableFolder();
  sources.ConfigHome = EnvironmentValue("XDG_CONFIG_HOME");
  if (sources.ConfigHome.empty()) sources.ConfigHome = EnvironmentValue("HOME") + "/.config";
  if (!sources.ExecutableFolder.empty()) {
    sources.DeliveredFolders.push_back(sources.ExecutableFolder);
    sources.DeliveredFolders.push_back(
        (fs::path(sources.ExecutableFolder).parent_path() / "share" / "vexmora").string());
  }
  return sources;
}

const std::string& ProgramFolder() {
  static const std::string folder = ResolveProgramFolder(CurrentProgramFolderSources());
  return folder;
}

std::string ProgramFile(const std::string& relativeName) {
  return (fs::path(ProgramFolder()) / relativeName).string();
}

std::string FindDeliveredFile(const std::string& relativeName, const std::string& programFolder,
                              const std::vector<std::string>& deliveredFolders) {
  std::error_code error;
  std::vector<std::string> folders{programFolder};
  folders.insert(folders.end(), deliveredFolders.begin(), deliveredFolders.end());
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    const fs::path candidate = fs::path(folder) / relativeName;
    if (fs::is_regular_file(candidate, error)) return candidate.string();
  }
  return {};
}

std::string DeliveredFile(const std::string& relativeName) {
  return FindDeliveredFile(relativeName, ProgramFolder(), CurrentProgramFolderSources().DeliveredFolders);
}

}  // namespace vexmora
