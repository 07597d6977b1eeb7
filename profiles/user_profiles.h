#pragma once

// The user-defined profile group: saving a shown profile under a new title,
// overwriting, renaming and deleting, each kept in step in the profile file,
// the table and the shared profile tree, which every window's lists follow
// (TProfileLists::UpdateSaveAsProfile, UpdateModifyProfile, UpdateDeleteProfile).

#include <cstdint>
#include <functional>
#include <string>

#include "profiles/profile_lists.h"
#include "profiles/profile_store.h"

namespace vexmora {

enum TSaveMode : uint8_t { smSavedNew = 0, smOverwritten = 1, smNothingSaved = 99 };

// What the naming dialog makes of a profile: the profile string with the new
// title and caption, and its table cell in the user-defined group.
struct TUserProfile {
  std::string Title;
  std::string ProfileString;
  std::string Cell;
};
TUserProfile MakeUserProfile(const std::string& sourceCell, const std::string& title,
                             const std::string& caption, const std::string& userGroup);

enum class TTitleProblem { None, Empty, OuterBlanks, ForbiddenCharacter, ForbiddenStart, ControlCharacter, InUse };
// Why a title cannot name a user-defined profile: empty, with outer blanks (an
// INI key loses them), holding a separator of the profile text ("|", "&",
// "@", "+"; it could not be read back) or "=", holding a control character,
// starting with ";", "#" or "[" (the INI file could not keep it as a key), or
// already used by another user-defined profile (`ownTitle` is the one being
// renamed; empty for save-as, which asks before overwriting instead).
TTitleProblem CheckUserProfileTitle(const TProfileStore& store, const std::string& userGroup,
                                    const std::string& title, const std::string& ownTitle);

// What the naming dialog says about a refused title, naming the character
// that is refused (none for an empty title: the dialog only keeps the focus
// on the field). From the language texts.
std::string TitleProblemText(TTitleProblem problem, const std::string& title);
// What it says about a caption that would not read back.
std::string BadCaptionText();

// Whether a caption (the container name) can be stored: no separator of the
// profile text and no control character; it may be empty.
bool IsValidProfileCaption(const std::string& caption);

// Save-as mode of the naming dialog: writes the profile under its title. When
// the title exists, `confirmOverwrite` decides (no: nothing is written). A
// profile string that would not read back is never written.
TSaveMode SaveUserProfileAs(const TProfileStore& store, const std::string& userGroup,
                            const TUserProfile& profile,
                            const std::function<bool(const std::string& title)>& confirmOverwrite);

// The editor's part after a save: a new profile enters the table and the
// tree of the editor's lists; an overwritten one replaces its cell.
void EnterSavedUserProfile(TProfileTable& table, TProfileLists& editorLists,
                           const std::string& userGroup, TSaveMode mode,
                           const TUserProfile& profile);

// Rename mode: the old key goes, the new one is appended to the section; the
// selected table cell and the tree's entry take the new title. False, with
// nothing changed, when the new profile string would not read back.
bool RenameUserProfile(const TProfileStore& store, TProfileTable& table, TProfileLists& editorLists,
                       const std::string& userGroup, const std::string& oldTitle,
                       const TUserProfile& profile);

// Deletes the selected user-defined profile from the file, the table and the
// tree. Returns the deleted index, -1 when the selection is no user-defined
// profile.
int32_t DeleteUserProfile(const TProfileStore& store, TProfileTable& table,
                          TProfileLists& editorLists, const std::string& userGroup);

}  // namespace vexmora
