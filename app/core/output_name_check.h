#pragma once

// What a user may call an output: a plain file name inside the output
// folder, never a path, never the name of a temporary, never a file that is
// already there or that another row will write.

#include <functional>
#include <string>
#include <string_view>

namespace vexmora {

// The characters a name may not hold; the rename editor drops them as they
// are typed. The slash also keeps every name inside the output folder.
inline constexpr std::string_view ForbiddenNameCharacters = "\"*/:<>?\\|";

bool IsForbiddenNameCharacter(char character);
// The text without forbidden characters (what the rename editor keeps).
std::string DropForbiddenNameCharacters(std::string_view text);

enum class TNameProblem {
  None,
  Empty,               // nothing typed: nothing changes
  ForbiddenCharacter,  // a character of ForbiddenNameCharacters or a control character
  NotAName,            // "." or "..", or the name of a temporary output
  TooLong,             // more bytes than a file name may have
  FileExists,          // the output folder already holds a file of this name
  InList,              // another row already writes this name
  Busy,                // a run is going on: names cannot change now
};

struct TNameCheck {
  // The output folder, and whether a row other than the renamed one uses a name.
  std::string Folder;
  std::function<bool(const std::string& name)> UsedByOtherRow;
};

// Checks a full name (with its extension) in the order the user is told:
// characters first, then the folder, then the list.
TNameProblem CheckOutputName(const std::string& name, const TNameCheck& check);

// The message for a refused name; empty for None and Empty.
std::string NameProblemText(TNameProblem problem, const std::string& name);

}  // namespace vexmora
