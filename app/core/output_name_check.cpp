#include "app/core/output_name_check.h"

#include <climits>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "profiles/language_texts.h"
#include "profiles/output_names.h"

namespace vexmora {

namespace fs = std::filesystem;

bool IsForbiddenNameCharacter(char character) {
  return ForbiddenNameCharacters.find(character) != std::string_view::npos ||
         static_cast<unsigned char>(character) < 0x20 || character == 0x7f;
}

std::string DropForbiddenNameCharacters(std::string_view text) {
  std::string kept;
  std::copy_if(text.begin(), text.end(), std::back_inserter(kept),
               [](char character) { return !IsForbiddenNameCharacter(character); });
  return kept;
}

TNameProblem CheckOutputName(const std::string& name, const TNameCheck& check) {
  if (name.empty()) return TNameProblem::Empty;
  if (std::any_of(name.begin(), name.end(), IsForbiddenNameCharacter)) return TNameProblem::ForbiddenCharacter;
  // The clean-up of leftover temporaries would delete a final file named like one.
  if (name == "." || name == ".." || name.rfind(TemporaryOutputPrefix, 0) == 0) return TNameProblem::NotAName;
  // The file system would refuse it; cutting it short would write a name nobody typed.
  if (name.size() > NAME_MAX) return TNameProblem::TooLong;
  std::error_code error;
  if (fs::exists(fs::path(check.Folder) / name, error)) return TNameProblem::FileExists;
  if (check.UsedByOtherRow && check.UsedByOtherRow(name)) return TNameProblem::InList;
  return TNameProblem::None;
}

std::string NameProblemText(TNameProblem problem, const std::string& name) {
  switch (problem) {
    case TNameProblem::ForbiddenCharacter:
      return name + " : A file name cannot hold any of the characters " + std::string(ForbiddenNameCharacters) +
             " or control characters.";
    case TNameProblem::NotAName:
      return name + " : This name is reserved, choose another one.";
    case TNameProblem::TooLong:
      return name.substr(0, 40) + "... : This name is too long: a file name holds at most " + std::to_string(NAME_MAX) +
             " bytes, this one " + std::to_string(name.size()) + ".";
    case TNameProblem::FileExists:
      return name + LanguageTexts().Dialog.FileExist;
    case TNameProblem::InList:
      return name + LanguageTexts().Dialog.FilInList;
    case TNameProblem::Busy:
      return "The list cannot be changed while converting.";
    case TNameProblem::None:
    case TNameProblem::Empty:
      break;
  }
  return {};
}

}  // namespace vexmora
