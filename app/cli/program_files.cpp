#include "app/cli/program_files.h"

#include "platform/program_folder.h"
#include "profiles/language_texts.h"

namespace vexmora {

void LoadProgramLanguage() { LanguageTexts() = LoadLanguageTexts(ProgramFile(LanguageFileName)); }

bool LoadProgramProfiles(TProfileStore& store, std::string& error) {
  const std::string file = ProgramFile(ProfileFileName);
  try {
    store.Load(file);
  } catch (const std::exception& failure) {
    error = LanguageTexts().Dialog.OpenDefaultFileErr + "(" + file + ": " + failure.what() + ")";
    return false;
  }
  if (store.LoadedProfiles().empty()) {
    error = LanguageTexts().Dialog.OpenDefaultFileErr + "(" + file + " holds no profile)";
    return false;
  }
  return true;
}

TProgramSettings ReadProgramSettingsFile() {
  const std::string file = ProgramFile(SettingsFileName);
  EnsureSettingsFile(file);
  return ReadProgramSettings(file, CurrentSettingsEnvironment());
}

}  // namespace vexmora
