#include "profiles/profile_choices.h"

#include <algorithm>
#include <charconv>

#include "platform/ini_file.h"
#include "platform/text_utils.h"
#include "profiles/profile_options.h"

namespace vexmora {

namespace {

enum class TEmptyItems { Skip, Keep };
enum class TLastItem { WhenNotEmpty, Always };

std::string UpperText(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
  });
  return text;
}

std::vector<std::string> SplitList(const std::string& list, TEmptyItems empty, TLastItem last,
                                   bool upper) {
  std::vector<std::string> items;
  auto add = [&](std::string item) {
    items.push_back(upper ? UpperText(std::move(item)) : std::move(item));
  };
  std::size_t start = 0;
  for (std::size_t bar; (bar = list.find('|', start)) != std::string::npos; start = bar + 1) {
    std::string item = list.substr(start, bar - start);
    if (!item.empty() || empty == TEmptyItems::Keep) add(std::move(item));
  }
  std::string item = list.substr(start);
  if (!item.empty() || last == TLastItem::Always) add(std::move(item));
  return items;
}

// The profile string split after its "@" into selections and choice lists.
// The "+" is searched after the "@", so a title holding "+" does no harm.
struct TProfileParts {
  std::string Head;        // up to and including "@"
  std::string Selections;  // between "@" and "+"
  std::string Tail;        // from "+" on
};

TProfileParts SplitProfileParts(const std::string& cell) {
  const std::string profile = SplitProfileCell(cell).ProfileString;
  TProfileParts parts;
  const auto at = profile.find('@');
  const std::size_t selectionStart = at == std::string::npos ? 0 : at + 1;
  parts.Head = profile.substr(0, selectionStart);
  const auto plus = profile.find('+', selectionStart);
  parts.Selections = profile.substr(
      selectionStart, plus == std::string::npos ? std::string::npos : plus - selectionStart);
  if (plus != std::string::npos) parts.Tail = profile.substr(plus);
  return parts;
}

bool IsNumber(const std::string& text, double& value) {
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(text.data(), last, value);
  return !text.empty() && error == std::errc() && end == last;
}

bool IsResolution(const std::string& text) {
  const auto star = text.find('*');
  if (star == std::string::npos) return false;
  int32_t number = 0;
  return ParseIniInteger(text.substr(0, star), number) &&
         ParseIniInteger(text.substr(star + 1), number);
}

std::string StoredForm(const std::string& text) {
  return text == "Original" ? std::string() : text;
}

}  // namespace

TProfileChoices ParseProfileChoices(const std::string& cell) {
  const std::string tail = SplitProfileParts(cell).Tail;
  TProfileReader lists(tail.empty() ? tail : tail.substr(1));
  TProfileChoices choices;
  choices.Resolutions =
      SplitList(lists.Take("&"), TEmptyItems::Skip, TLastItem::WhenNotEmpty, false);
  choices.VideoEncoders =
      SplitList(lists.Take("&"), TEmptyItems::Keep, TLastItem::WhenNotEmpty, true);
  choices.FrameRates =
      SplitList(lists.Take("&"), TEmptyItems::Skip, TLastItem::WhenNotEmpty, false);
  choices.VideoBitRates =
      SplitList(lists.Take("&"), TEmptyItems::Keep, TLastItem::WhenNotEmpty, false);
  choices.SampleRates = SplitList(lists.Take("&"), TEmptyItems::Keep, TLastItem::Always, false);
  choices.AudioEncoders = SplitList(lists.Take("&"), TEmptyItems::Keep, TLastItem::Always, true);
  lists.Skip("&");  // the channel list: the editor's channel choice is fixed
  choices.AudioBitRates = SplitList(lists.Rest(), TEmptyItems::Keep, TLastItem::Always, false);
  return choices;
}

TRateChoices SplitRateChoices(const std::vector<std::string>& videoBitRates) {
  TRateChoices choices;
  for (const std::string& item : videoBitRates) {
    if (QualityOf(item) >= 0)
      choices.Qualities.push_back(item.substr(1));
    else
      choices.BitRates.push_back(item);
  }
  return choices;
}

TProfileSelections ParseProfileSelections(const std::string& cell) {
  TProfileReader reader(SplitProfileParts(cell).Selections);
  TProfileSelections selections;
  selections.Resolution = reader.Take("&");
  selections.VideoEncoder = reader.Take("&");
  selections.FrameRate = reader.Take("&");
  selections.VideoBitRate = reader.Take("&");
  selections.SampleRate = reader.Take("&");
  selections.AudioEncoder = reader.Take("&");
  int32_t channels = 2;
  selections.Channels = ParseIniInteger(reader.Take("&"), channels) ? channels : 2;
  selections.AudioBitRate = reader.Rest();
  return selections;
}

TSelectionProblem ValidateProfileSelections(const TProfileSelections& boxes, bool videoEnabled) {
  if (!videoEnabled) return TSelectionProblem::None;
  if (boxes.Resolution != "Original" && !IsResolution(boxes.Resolution))
    return TSelectionProblem::Resolution;
  double rate = 0;
  if (boxes.FrameRate != "Original" && (!IsNumber(boxes.FrameRate, rate) || rate <= 0))
    return TSelectionProblem::FrameRate;
  return TSelectionProblem::None;
}

std::string ReplaceProfileSelections(const std::string& cell, const TProfileSelections& boxes) {
  const TProfileParts parts = SplitProfileParts(cell);
  return parts.Head + StoredForm(boxes.Resolution) + "&" + LowerText(boxes.VideoEncoder) + "&" +
         StoredForm(boxes.FrameRate) + "&" + boxes.VideoBitRate + "&" + boxes.SampleRate + "&" +
         LowerText(boxes.AudioEncoder) + "&" + (boxes.Channels == 1 ? "1&" : "2&") +
         boxes.AudioBitRate + parts.Tail;
}

}  // namespace vexmora
