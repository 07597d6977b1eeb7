#pragma once

// The files the command-line program shares with the GUI program: the
// settings, the language texts and the profiles in the program folder.

#include <string>

#include "profiles/profile_store.h"
#include "profiles/program_settings.h"

namespace vexmora {

// Loads the language file into the program-wide text table.
void LoadProgramLanguage();

// Loads the profile file; false with the reason when it cannot be read or
// holds no profile.
bool LoadProgramProfiles(TProfileStore& store, std::string& error);

// Reads the settings file, creating it when missing.
TProgramSettings ReadProgramSettingsFile();

}  // namespace vexmora
