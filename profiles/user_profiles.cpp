#include "profiles/user_profiles.h"

#include <string_view>

#include "platform/ini_file.h"
#include "platform/text_utils.h"
#include "profiles/language_texts.h"
#include "profiles/profile_options.h"

namespace vexmora {

namespace {

// An INI key cannot hold "=" nor start like a comment or a section.
constexpr const char* TitleForbiddenStarts = ";#[";

// The character a title may not hold: a separator of the profile text, "="
// or a control character.
std::string ForbiddenTitleCharacter(const std::string& title) {
  const std::string separator = ProfileSeparatorIn(title);
  const auto equals = title.find('=');
  const auto at = separator.empty() ? std::string::npos : title.find(separator);
  if (equals != std::string::npos && (at == std::string::npos || equals < at)) return "=";
  return separator;
}

// The table row of a user-defined profile, -1 when the group has none.
int32_t RowOfTitle(const TProfileTable& table, const TProfileLists& lists, int32_t group,
                   const std::string& title) {
  if (group < 0) return -1;
  const int32_t count = lists.Groups()[static_cast<std::size_t>(group)].KeyCount - 1;
  for (int32_t row = 0; row < count; ++row)
    if (SplitProfileCell(table.Cell(group, row)).Key == title) return row;
  return -1;
}

}  // namespace

TUserProfile MakeUserProfile(const std::string& sourceCell, const std::string& title,
                             const std::string& caption, const std::string& userGroup) {
  // Everything after title and caption, with the "||" in front of it.
  const std::string source = SplitProfileCell(sourceCell).ProfileString;
  const std::string separator = ProfileFieldSeparator;
  const auto first = source.find(separator);
  const auto second =
      first == std::string::npos ? first : source.find(separator, first + separator.size());
  const std::string rest = second == std::string::npos ? std::string() : source.substr(second);

  TUserProfile profile;
  profile.Title = title;
  profile.ProfileString = title + separator + caption + rest;
  profile.Cell = MakeProfileCell(userGroup, title, profile.ProfileString);
  return profile;
}

TTitleProblem CheckUserProfileTitle(const TProfileStore& store, const std::string& userGroup,
                                    const std::string& title, const std::string& ownTitle) {
  if (title.empty()) return TTitleProblem::Empty;
  if (TrimText(title) != title) return TTitleProblem::OuterBlanks;
  const std::string character = ForbiddenTitleCharacter(title);
  if (!character.empty()) {
    const bool printable = character == "=" || std::string_view(ProfileSeparators).find(character.front()) != std::string_view::npos;
    return printable ? TTitleProblem::ForbiddenCharacter : TTitleProblem::ControlCharacter;
  }
  if (std::string_view(TitleForbiddenStarts).find(title.front()) != std::string_view::npos)
    return TTitleProblem::ForbiddenStart;
  if (!ownTitle.empty() && LowerText(title) != LowerText(ownTitle) &&
      store.ProfileExists(userGroup, title))
    return TTitleProblem::InUse;
  return TTitleProblem::None;
}

std::string TitleProblemText(TTitleProblem problem, const std::string& title) {
  const TSaveasTexts& texts = LanguageTexts().Saveas;
  switch (problem) {
    case TTitleProblem::OuterBlanks: return texts.TitleBlanks;
    case TTitleProblem::ForbiddenCharacter: return WithValue(texts.TitleCharacter, ForbiddenTitleCharacter(title));
    case TTitleProblem::ForbiddenStart: return WithValue(texts.TitleStart, title.substr(0, 1));
    case TTitleProblem::ControlCharacter: return texts.TitleControl;
    case TTitleProblem::InUse: return texts.TitleInUse;
    case TTitleProblem::Empty:
    case TTitleProblem::None: break;
  }
  return {};
}

std::string BadCaptionText() { return LanguageTexts().Saveas.BadCaption; }

bool IsValidProfileCaption(const std::string& caption) { return IsProfileNameText(caption); }

TSaveMode SaveUserProfileAs(const TProfileStore& store, const std::string& userGroup,
                            const TUserProfile& profile,
                            const std::function<bool(const std::string& title)>& confirmOverwrite) {
  if (store.ProfileExists(userGroup, profile.Title)) {
    if (!confirmOverwrite || !confirmOverwrite(profile.Title)) return smNothingSaved;
    return store.WriteProfile(userGroup, profile.Title, profile.ProfileString) ? smOverwritten : smNothingSaved;
  }
  return store.WriteProfile(userGroup, profile.Title, profile.ProfileString) ? smSavedNew : smNothingSaved;
}

void EnterSavedUserProfile(TProfileTable& table, TProfileLists& editorLists,
                           const std::string& userGroup, TSaveMode mode,
                           const TUserProfile& profile) {
  const int32_t group = editorLists.FindGroup(userGroup);
  if (mode == smOverwritten) {
    const int32_t row = RowOfTitle(table, editorLists, group, profile.Title);
    if (row >= 0) table.SetCell(group, row, profile.Cell);
    return;
  }
  if (mode != smSavedNew) return;

  const bool existed = group >= 0;
  const int32_t column = existed ? group : static_cast<int32_t>(editorLists.Groups().size());
  const int32_t row =
      existed ? editorLists.Groups()[static_cast<std::size_t>(group)].KeyCount - 1 : 0;
  table.SetCell(column, row, profile.Cell);
  editorLists.Tree().SaveAsProfile(existed, userGroup);
}

bool RenameUserProfile(const TProfileStore& store, TProfileTable& table, TProfileLists& editorLists,
                       const std::string& userGroup, const std::string& oldTitle,
                       const TUserProfile& profile) {
  if (!ProfileStringProblem(profile.ProfileString).empty() || profile.Title.empty()) return false;
  store.DeleteProfile(userGroup, oldTitle);
  store.WriteProfile(userGroup, profile.Title, profile.ProfileString);
  table.SetCell(editorLists.GroupIndex(), editorLists.ProfileIndex(), profile.Cell);
  editorLists.Tree().ModifyProfile(editorLists.ProfileIndex(), userGroup, profile.Title);
  return true;
}

int32_t DeleteUserProfile(const TProfileStore& store, TProfileTable& table,
                          TProfileLists& editorLists, const std::string& userGroup) {
  const int32_t group = editorLists.GroupIndex();
  const int32_t index = editorLists.ProfileIndex();
  if (group < 0 || index < 0 || group != editorLists.FindGroup(userGroup)) return -1;
  store.DeleteProfile(userGroup, SplitProfileCell(table.Cell(group, index)).Key);
  table.RemoveCell(group, index);
  editorLists.Tree().DeleteProfile(index, userGroup);
  return index;
}

}  // namespace vexmora
