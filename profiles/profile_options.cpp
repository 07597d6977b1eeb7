#include "profiles/profile_options.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string_view>
#include <utility>

#include "platform/ini_file.h"

namespace vexmora {

namespace {

int32_t IntegerOr(const std::string& text, int32_t fallback) {
  int32_t value = fallback;
  return ParseIniInteger(text, value) ? value : fallback;
}

double NumberOr(const std::string& text, double fallback) {
  double value = fallback;
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(text.data(), last, value);
  return error == std::errc() && end == last ? value : fallback;
}

int32_t ImageIndexOf(const std::string& text) {
  int32_t value = 0;
  if (!ParseIniInteger(text, value))
    throw ProfileFormatError("'" + text + "' is not a valid profile image index");
  return value;
}

// "Original" in a resolution or frame rate means: keep the input's.
std::string WithoutOriginal(std::string text) { return text == "Original" ? std::string() : text; }

}  // namespace

int32_t QualityOf(const std::string& videoBitRateText) {
  int32_t quality = -1;
  if (videoBitRateText.size() < 2 || videoBitRateText.front() != QualityPrefix) return -1;
  if (!ParseIniInteger(videoBitRateText.substr(1), quality) || quality < 0) return -1;
  return quality;
}

std::string QualityText(int32_t quality) { return QualityPrefix + std::to_string(quality); }

std::string TProfileReader::Take(const std::string& separator) {
  const auto position = FText.find(separator);
  if (position == std::string::npos) return {};
  std::string part = FText.substr(0, position);
  FText.erase(0, position + separator.size());
  return part;
}

TOutputProfileOptions ParseProfileOptions(const std::string& cell) {
  TProfileReader reader(cell);
  reader.Skip(ProfileFieldSeparator);  // section
  reader.Skip(ProfileFieldSeparator);  // key
  reader.Skip(ProfileFieldSeparator);  // title

  TOutputProfileOptions options;
  options.FileFormats = reader.Take(ProfileFieldSeparator);
  ImageIndexOf(reader.Take("&"));
  options.Formats = reader.Take("@");
  options.V_Resolution = WithoutOriginal(reader.Take("&"));
  options.V_Encoder = reader.Take("&");
  options.V_FrameRate = WithoutOriginal(reader.Take("&"));
  const std::string videoRate = reader.Take("&");
  options.V_BitRate = IntegerOr(videoRate, 0);
  options.V_Quality = QualityOf(videoRate);
  options.A_SampleRate = IntegerOr(reader.Take("&"), 44100);
  options.A_Encoder = reader.Take("&");
  // An 8-bit field, as the profile file has always stored it.
  options.A_Channel = static_cast<uint8_t>(IntegerOr(reader.Take("&"), 2));
  options.A_BitRate = NumberOr(reader.Take("+"), 64);
  return options;
}

TProfileCell SplitProfileCell(const std::string& cell) {
  const std::string separator = ProfileFieldSeparator;
  const auto first = cell.find(separator);
  if (first == std::string::npos) return {};
  const auto second = cell.find(separator, first + separator.size());
  if (second == std::string::npos) return {cell.substr(0, first), {}, {}};
  return {cell.substr(0, first),
          cell.substr(first + separator.size(), second - first - separator.size()),
          cell.substr(second + separator.size())};
}

std::string MakeProfileCell(const std::string& section, const std::string& key,
                            const std::string& profileString) {
  return section + ProfileFieldSeparator + key + ProfileFieldSeparator + profileString;
}

namespace {

bool IsControlCharacter(char character) {
  return static_cast<unsigned char>(character) < 0x20 || character == 0x7f;
}

bool HasControlCharacter(const std::string& text) {
  return std::any_of(text.begin(), text.end(), IsControlCharacter);
}

}  // namespace

std::string ProfileSeparatorIn(const std::string& text) {
  for (const char character : text)
    if (IsControlCharacter(character) || std::string_view(ProfileSeparators).find(character) != std::string_view::npos)
      return std::string(1, character);
  return {};
}

bool IsProfileNameText(const std::string& text) { return ProfileSeparatorIn(text).empty(); }

// Every field ends at its separator; none may hold one of any kind, so that
// no reader, whichever separator it looks for first, splits a field.
std::string ProfileStringProblem(const std::string& profileString) {
  static const char* const fieldNames[] = {"title", "caption", "image index", "output type",
                                           "resolution", "video encoder", "frame rate", "video bit rate",
                                           "sample rate", "audio encoder", "channels", "audio bit rate"};
  static const char* const separators[] = {"||", "||", "&", "@", "&", "&", "&", "&", "&", "&", "&", "+"};
  std::string rest = profileString;
  for (std::size_t field = 0; field < std::size(fieldNames); ++field) {
    const std::string separator = separators[field];
    const bool last = field + 1 == std::size(fieldNames);
    auto end = rest.find(separator);
    if (end == std::string::npos && !last) return std::string("the ") + fieldNames[field] + " is missing";
    if (end == std::string::npos) end = rest.size();  // no choice lists
    const std::string text = rest.substr(0, end);
    if (!ProfileSeparatorIn(text).empty())
      return std::string("the ") + fieldNames[field] + " \"" + text + "\" holds a separator or control character";
    rest.erase(0, std::min(rest.size(), end + separator.size()));
  }
  if (HasControlCharacter(rest) || rest.find_first_of("@+") != std::string::npos)
    return "the choice lists hold a control character or a separator of their own";
  try {
    ProfileImageIndex(profileString);
  } catch (const ProfileFormatError& error) {
    return error.what();
  }
  if (ProfileTitle(profileString).empty()) return "the title is empty";
  return {};
}

std::string ProfileTitle(const std::string& profileString) {
  return TProfileReader(profileString).Take(ProfileFieldSeparator);
}

std::string ProfileCaption(const std::string& profileString) {
  TProfileReader reader(profileString);
  reader.Skip(ProfileFieldSeparator);
  return reader.Take(ProfileFieldSeparator);
}

int32_t ProfileImageIndex(const std::string& profileString) {
  TProfileReader reader(profileString);
  reader.Skip(ProfileFieldSeparator);
  reader.Skip(ProfileFieldSeparator);
  return ImageIndexOf(reader.Take("&"));
}

}  // namespace vexmora
