#pragma once

// The program's own files at start and as settings change: the language
// texts, the settings file, the default folders and the profiles, read in the
// order the main window starts with, and the settings keys written back at
// once when they change. Shared by the window and the command-line program.

#include <cstdint>
#include <string>
#include <vector>

#include "profiles/profile_store.h"
#include "profiles/program_settings.h"

namespace vexmora {

class TAppCore;

struct TProgramStart {
  bool Ok = false;
  // Why the program cannot go on: the profile file could not be read.
  std::string Error;
  // What the user should hear of all the same: program files that are
  // damaged or cannot be read, refused language texts, damaged profiles
  // that were left out, a profile file not found or without a profile (the
  // program then starts with empty profile lists).
  std::vector<std::string> Warnings;
};

class TProgramFiles {
 public:
  // `folder` is the program folder; the default is this process's.
  TProgramFiles();
  explicit TProgramFiles(std::string folder);
  TProgramFiles(const TProgramFiles&) = delete;  // the store's lists point at its table
  TProgramFiles& operator=(const TProgramFiles&) = delete;

  // In start-up order: the language file into the program-wide texts, the
  // settings file (created when missing), the default output and snapshot
  // folders named by the language texts Main/OutPutDir and Main/SnapshotDir
  // (created with their parents when `createDefaultFolders`), then the
  // profiles.
  TProgramStart Start(bool createDefaultFolders);

  const std::string& Folder() const { return FFolder; }
  std::string SettingsFile() const;
  std::string ProfileFile() const;
  const TProgramSettings& Settings() const { return FSettings; }
  const TSettingsEnvironment& Environment() const { return FEnvironment; }
  TProfileStore& Profiles() { return FProfiles; }
  const TProfileStore& Profiles() const { return FProfiles; }

  // Gives a core the list of kept outputs in the program folder, the
  // settings' output folder, thread count and priority, after-conversion
  // action and, when it names a profile, the saved profile selection.
  void Configure(TAppCore& core) const;

  // Written to the settings file at once.
  void SaveOutputFolder(const std::string& folder);                // VideoOPP
  void SaveSnapshotFolder(const std::string& folder);              // ImgOPP
  void SaveSnapshotFormat(int32_t imageFormat);                    // ImageFormats
  void SaveProfileSelection(int32_t group, int32_t profile);       // profile1, profile2
  void SaveRunMode(int32_t runMode, bool showRunMode);             // RunMode, ShowRunMode

  // The values the options window left (it wrote its keys itself), kept for
  // the rest of the run; the core takes the output folder, thread count and
  // priority and the after-conversion action.
  void TakeOptions(const TProgramSettings& chosen, TAppCore& core);

 private:
  std::string FFolder;
  TSettingsEnvironment FEnvironment;
  TProgramSettings FSettings;
  TProfileStore FProfiles;
};

}  // namespace vexmora
