#pragma once

// The "program folder" holds the files the program reads and writes beside
// itself: the settings file, the profile file and the language file. It is the
// executable's folder when that folder is writable and holds the delivered
// profile file (portable use, the build tree); otherwise a folder in the user's configuration folder, into which the
// delivered files are copied on first start. VEXMORA_PROGRAM_FOLDER overrides
// both (tests use it); it receives the delivered files in the same way.

#include <string>
#include <vector>

namespace vexmora {

inline constexpr const char* ProgramFolderVariable = "VEXMORA_PROGRAM_FOLDER";

// Files delivered beside the executable, relative to the program folder.
const std::vector<std::string>& DeliveredProgramFiles();

// Everything the choice depends on, so that it can be made without touching
// the process environment.
struct TProgramFolderSources {
  std::string Override;          // the environment override; empty = none
  std::string ExecutableFolder;  // the running program's folder
  std::string ConfigHome;        // $XDG_CONFIG_HOME, or ~/.config
  // Folders searched in order for the delivered files to copy.
  std::vector<std::string> DeliveredFolders;
};

// Picks the folder, creating it when needed and copying every delivered file
// the chosen override or configuration folder does not hold yet (existing files are kept,
// so a user's changes survive). Returns the folder without a trailing '/'.
std::string ResolveProgramFolder(const TProgramFolderSources& sources);

// The sources of this process: the override variable, the folder of
// /proc/self/exe, the XDG configuration home, and as delivered folders the
// executable's folder and <prefix>/share/vexmora beside an installed bin/.
TProgramFolderSources CurrentProgramFolderSources();

// The running program's folder without a trailing '/'; empty if unknown.
std::string ExecutableFolder();

// The program folder of this process, resolved once on first use.
const std::string& ProgramFolder();

// ProgramFolder() joined with a relative name such as "Languages/En.lang".
std::string ProgramFile(const std::string& relativeName);

// A file delivered with the program that is read only (the user guide): the
// first of the program folder and the delivered folders that holds
// `relativeName`; empty when none does.
std::string FindDeliveredFile(const std::string& relativeName, const std::string& programFolder,
                              const std::vector<std::string>& deliveredFolders);
// The same for this process.
std::string DeliveredFile(const std::string& relativeName);

}  // namespace vexmora
