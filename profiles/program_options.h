#pragma once

// What the options window decides and stores, without the window: the
// entries of the processes list, the keys written by OK, and the folder
// checks run on every attempt to close it and on every folder the user
// chooses for output or snapshots.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "profiles/program_settings.h"

namespace vexmora {

// "1" to "20"; the entry of the processor count (when it is one of them)
// reads "N ( Recommended )" with `recommended` in place of the word.
std::vector<std::string> ProcessesItems(int32_t processorCount, const std::string& recommended);

// True for the file systems of CDs and DVDs, where no output may go.
bool IsOpticalFileSystem(const std::string& fileSystemType);

// Why a folder the user chose for output or snapshots is refused.
enum class TChosenFolderProblem { None, Missing, OpticalDisc };

// What the refusal of a folder on an optical disc says.
inline constexpr const char* OpticalFolderRefusal = "Output folder cannot be located in CD-ROM.";

// A chosen folder must be an existing directory, and not on a CD or DVD;
// `fileSystemOf` names the file system of an existing folder's disc.
TChosenFolderProblem CheckChosenFolder(const std::string& folder,
                                       const std::function<std::string(const std::string& folder)>& fileSystemOf);

// OK: ThreadCount, ThreadPriority, ShowRunMode, AfterDone, ImageFormats,
// ShowRTPreview, AutoCheckNewVer, KeepList, in this order, each written on its own.
void WriteOptionsKeys(const std::string& settingsFile, const TProgramSettings& chosen);

enum class TOptionsFolderProblem { None, OutputFolder, SnapshotFolder };

// The close checks, in order: an output folder that is no existing directory
// refuses the close; otherwise `settings` takes it and VideoOPP is written.
// Then a snapshot folder that is an existing directory is taken and ImgOPP
// written, otherwise the close is refused. A refused close may already have
// taken the output folder.
TOptionsFolderProblem ApplyOptionsFolders(const std::string& settingsFile, const std::string& outputFolder,
                                          const std::string& snapshotFolder, TProgramSettings& settings);

}  // namespace vexmora
