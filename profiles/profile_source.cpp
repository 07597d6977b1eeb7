#include "profiles/profile_source.h"

#include <cstdio>
#include <set>
#include <string_view>

#include "platform/ini_file.h"
#include "platform/text_utils.h"
#include "profiles/profile_scrambler.h"
#include "profiles/profile_store.h"

namespace vexmora {

namespace {

constexpr std::string_view GroupPrefix = "Group ";
constexpr std::string_view ProfilePrefix = "Profile ";
constexpr const char* ChannelChoices = "1|2";

bool StartsWith(const std::string& text, std::string_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

std::vector<std::string> SplitItems(const std::string& list) {
  std::vector<std::string> items;
  if (list.empty()) return items;
  std::size_t start = 0;
  for (std::size_t bar; (bar = list.find('|', start)) != std::string::npos; start = bar + 1)
    items.push_back(list.substr(start, bar - start));
  items.push_back(list.substr(start));
  return items;
}

class TSourceReader {
 public:
  TSourceReader(const TIniSnapshot& file, std::string section)
      : FFile(file), FSection(std::move(section)) {}

  // A field of the profile string must not hold the separators around it.
  std::string Field(const std::string& key, const std::string& forbidden) const {
    if (!FFile.ValueExists(FSection, key)) Fail("misses the key '" + key + "'");
    const std::string value = FFile.ReadString(FSection, key, {});
    if (value.find("||") != std::string::npos ||
        value.find_first_of(forbidden) != std::string::npos)
      Fail("has a separator in '" + key + "'");
    return value;
  }

  [[noreturn]] void Fail(const std::string& problem) const {
    throw ProfileSourceError("[" + FSection + "] " + problem);
  }

 private:
  const TIniSnapshot& FFile;
  std::string FSection;
};

// The editor selects an encoder ignoring case and every other value exactly.
void CheckSelection(const TSourceReader& reader, const std::string& name,
                    const std::string& selection, const std::string& list, bool ignoreCase) {
  const std::vector<std::string> items = SplitItems(list);
  if (items.empty() && selection.empty()) return;
  for (const std::string& item : items) {
    if (item == selection || (ignoreCase && LowerText(item) == LowerText(selection))) return;
  }
  reader.Fail("selects " + name + " '" + selection + "' outside its choices");
}

TProfileSource ReadProfile(const TIniSnapshot& file, const std::string& section) {
  const TSourceReader reader(file, section);
  TProfileSource profile;
  profile.Title = section.substr(ProfilePrefix.size());
  if (profile.Title.find("||") != std::string::npos) reader.Fail("has a separator in its title");
  profile.Caption = reader.Field("caption", "");
  if (profile.Caption.size() > 18) reader.Fail("has a caption longer than 18 characters");
  const std::string image = reader.Field("image", "&");
  if (!ParseIniInteger(image, profile.ImageIndex)) reader.Fail("has a non-numeric image index");
  profile.Type = reader.Field("type", "&@");

  // Selections and choice lists may not hold the cell's separators.
  const std::string selection = "&+@";
  profile.Resolution = reader.Field("resolution", selection);
  profile.VideoEncoder = reader.Field("video_encoder", selection);
  profile.FrameRate = reader.Field("frame_rate", selection);
  profile.VideoBitRate = reader.Field("video_bitrate", selection);
  profile.SampleRate = reader.Field("sample_rate", selection);
  profile.AudioEncoder = reader.Field("audio_encoder", selection);
  profile.Channels = reader.Field("channels", selection);
  profile.AudioBitRate = reader.Field("audio_bitrate", selection);

  profile.Resolutions = reader.Field("resolutions", selection);
  profile.VideoEncoders = reader.Field("video_encoders", selection);
  profile.FrameRates = reader.Field("frame_rates", selection);
  profile.VideoBitRates = reader.Field("video_bitrates", selection);
  profile.SampleRates = reader.Field("sample_rates", selection);
  profile.AudioEncoders = reader.Field("audio_encoders", selection);
  profile.AudioBitRates = reader.Field("audio_bitrates", selection);

  CheckSelection(reader, "resolution", profile.Resolution, profile.Resolutions, false);
  CheckSelection(reader, "video encoder", profile.VideoEncoder, profile.VideoEncoders, true);
  CheckSelection(reader, "frame rate", profile.FrameRate, profile.FrameRates, false);
  CheckSelection(reader, "video bit rate", profile.VideoBitRate, profile.VideoBitRates, false);
  CheckSelection(reader, "sample rate", profile.SampleRate, profile.SampleRates, false);
  CheckSelection(reader, "audio encoder", profile.AudioEncoder, profile.AudioEncoders, true);
  CheckSelection(reader, "channels", profile.Channels, ChannelChoices, false);
  CheckSelection(reader, "audio bit rate", profile.AudioBitRate, profile.AudioBitRates, false);
  return profile;
}

}  // namespace

std::vector<TProfileGroupSource> ReadProfileSource(const std::string& fileName) {
  const TIniSnapshot file(fileName);
  const std::vector<std::string> sections = file.ReadSections();
  if (sections.empty()) throw ProfileSourceError(fileName + " holds no groups");

  std::vector<TProfileGroupSource> groups;
  std::set<std::string> titles;
  for (const std::string& section : sections) {
    if (StartsWith(section, GroupPrefix)) {
      TProfileGroupSource group;
      group.Caption = section.substr(GroupPrefix.size());
      if (!ParseIniInteger(file.ReadString(section, GroupImageKey, {}), group.ImageIndex))
        throw ProfileSourceError("[" + section + "] has no numeric ii");
      groups.push_back(std::move(group));
    } else if (StartsWith(section, ProfilePrefix)) {
      if (groups.empty()) throw ProfileSourceError("[" + section + "] comes before any group");
      TProfileSource profile = ReadProfile(file, section);
      if (!titles.insert(LowerText(profile.Title)).second)
        throw ProfileSourceError("[" + section + "] uses its title twice");
      groups.back().Profiles.push_back(std::move(profile));
    } else {
      throw ProfileSourceError("[" + section + "] is neither a group nor a profile");
    }
  }
  return groups;
}

std::string MakeProfileString(const TProfileSource& p) {
  return p.Title + "||" + p.Caption + "||" + std::to_string(p.ImageIndex) + "&" + p.Type + "@" +
         p.Resolution + "&" + p.VideoEncoder + "&" + p.FrameRate + "&" + p.VideoBitRate + "&" +
         p.SampleRate + "&" + p.AudioEncoder + "&" + p.Channels + "&" + p.AudioBitRate + "+" +
         p.Resolutions + "&" + p.VideoEncoders + "&" + p.FrameRates + "&" + p.VideoBitRates + "&" +
         p.SampleRates + "&" + p.AudioEncoders + "&" + ChannelChoices + "&" + p.AudioBitRates;
}

bool WriteProfileFile(const std::vector<TProfileGroupSource>& groups, const std::string& fileName) {
  std::remove(fileName.c_str());
  TIniFile file(fileName);
  for (const TProfileGroupSource& group : groups) {
    if (!file.WriteInteger(group.Caption, GroupImageKey, group.ImageIndex)) return false;
    for (const TProfileSource& profile : group.Profiles)
      if (!file.WriteString(group.Caption, profile.Title,
                            EncodeProfileValue(MakeProfileString(profile))))
        return false;
  }
  return true;
}

}  // namespace vexmora
