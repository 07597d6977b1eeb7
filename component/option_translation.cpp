// Turning option records into engine settings, in the order the engine needs.
#include "component/option_translation.h"

#include <cmath>
#include <ctime>

#include "component/ext_options.h"
#include "component/ffmpeg_task.h"

namespace vexmora {

namespace {

const char* TargetWord(TOptionTargetType type) {
  switch (type) {
    case ttVCD: return "vcd";
    case ttSVCD: return "svcd";
    case ttDVD: return "dvd";
    default: return "";
  }
}

const char* NormWord(TOptionNormType norm) {
  switch (norm) {
    case ntPAL: return "pal";
    case ntNTSC: return "ntsc";
    default: return "auto";
  }
}

// Zero and negative values send nothing, so a field left at -1 keeps the engine's own default.
void SetIfPositive(TFFmpeg& task, const char* name, int value) {
  if (value > 0) task.SetOption(name, std::to_string(value));
}

// Same threshold as SetIfPositive, but the number goes through SetLibraryOptionInt instead of
// being sent as text with SetOption.
void SetCodecOptionIfPositive(TFFmpeg& task, const char* name, int value) {
  if (value > 0) task.SetLibraryOptionInt(name, value);
}

// Zero counts as a given value here: a volume of 0, a crop of 0 or program 0 is passed on, and
// only a negative number means not given.
void SetIfNotNegative(TFFmpeg& task, const char* name, int value) {
  if (value >= 0) task.SetOption(name, std::to_string(value));
}

void SetIfNotEmpty(TFFmpeg& task, const char* name, const std::string& value) {
  if (!value.empty()) task.SetOption(name, value);
}

// There are no system colours here; a negative colour is black.
int ResolveColour(int32_t colour) { return colour < 0 ? 0 : colour & 0xFFFFFF; }

// The language and the sync method are sent without a check, so an empty language or a sync of 0
// still reaches the engine; the other fields are skipped when not given.
void ApplyAudioFields(TFFmpeg& task, const TOutputOptions& o) {
  if (o.DisableAudio) task.SetOption("an", "1");
  SetIfNotNegative(task, "vol", o.AudioVolume);
  SetIfPositive(task, "ac", o.AudioChannels);
  SetIfPositive(task, "ar", o.AudioSampleRate);
  SetCodecOptionIfPositive(task, "ab", o.AudioBitrate);
  SetCodecOptionIfPositive(task, "abt", o.AudioBitRateTolerance);
  task.SetOption("alang", o.AudioLanguage);
  task.SetOption("async", std::to_string(o.AudioSyncMethod));
  SetIfNotEmpty(task, "atag", o.AudioTag);
}

void ApplyVideoFields(TFFmpeg& task, const TOutputOptions& o) {
  if (o.DisableVideo) task.SetOption("vn", "1");
  SetIfNotEmpty(task, "r", o.FrameRate);
  SetIfNotEmpty(task, "aspect", o.FrameAspectRatio);
  const std::pair<const char*, int> frame[] = {
      {"croptop", o.CropTop}, {"cropbottom", o.CropBottom}, {"cropleft", o.CropLeft}, {"cropright", o.CropRight},
      {"padtop", o.PadTop},   {"padbottom", o.PadBottom},   {"padleft", o.PadLeft},   {"padright", o.PadRight}};
  for (const auto& [name, value] : frame) SetIfNotNegative(task, name, value);
  // The colour travels as decimal text without its top byte: 0x000000FF, red, is sent as "255".
  task.SetOption("padcolor", std::to_string(ResolveColour(o.PadColor)));
  SetCodecOptionIfPositive(task, "g", o.GroupPictureSize);
  SetCodecOptionIfPositive(task, "vb", o.VideoBitrate);
  SetCodecOptionIfPositive(task, "maxrate", o.VideoMaxRate);
  SetCodecOptionIfPositive(task, "minrate", o.VideoMinRate);
  SetCodecOptionIfPositive(task, "bt", o.VideoBitRateTolerance);
  SetCodecOptionIfPositive(task, "bufsize", o.VideoBufSize);
  task.SetOption("vsync", std::to_string(o.VideoSyncMethod));
  SetIfNotEmpty(task, "vtag", o.VideoTag);
  task.SetOption("vlang", o.VideoLanguage);
}

void ApplyInfo(TFFmpeg& task, const TStreamInfo& info) {
  // OutputTimeStamp gives -1 for a record without a stamp, and a moment before 1970 also comes out
  // negative; both leave Frec_timestamp as it was.
  const int64_t stamp = OutputTimeStamp(info.TimeStamp);
  if (stamp >= 0) task.Frec_timestamp = stamp;
  if (info.Year > 0) task.AddMetadata("year", std::to_string(info.Year));
  if (info.Track > 0) task.AddMetadata("track", std::to_string(info.Track));
  const std::pair<const char*, const std::string*> texts[] = {
      {"title", &info.Title},     {"author", &info.Author}, {"copyright", &info.Copyright},
      {"comment", &info.Comment}, {"album", &info.Album},   {"genre", &info.Genre}};
  for (const auto& [key, value] : texts)
    if (!value->empty()) task.AddMetadata(key, *value);
}

// Runs after the ocGeneral pass over the extra options, so the record's own fields are set later
// than the same names in that text.
void ApplyOwnFields(TFFmpeg& task, const TOutputOptions& o) {
  SetIfNotEmpty(task, "f", o.FileFormat);
  SetCodecOptionIfPositive(task, "packetsize", o.PacketSize);
  SetCodecOptionIfPositive(task, "muxrate", o.MuxRate);
  if (o.MuxDelay > 0) task.SetOption("muxdelay", std::to_string(o.MuxDelay));
  if (o.MuxPreload > 0) task.SetOption("muxpreload", std::to_string(o.MuxPreload));
  ApplyAudioFields(task, o);
  ApplyVideoFields(task, o);
  if (o.DisableSubtitle) task.SetOption("sn", "1");
  task.SetOption("slang", o.SubtitleLanguage);
  if (o.CopyTimestamp) task.SetOption("copyts", "1");
  task.SetStartTime(o.TimeStart);
  task.SetRecordingTime(o.TimeLength);
  task.FMaxRecordingTime = o.UseMaxRecordingTime;
  ApplyInfo(task, o.Info);
}

}  // namespace

// Converts local standard time in days since 1899-12-30 to UTC seconds; 25569 is the day number of
// 1970-01-01. One hour east of UTC, 25569.5 gives (0.5 - 1/24) * 86400 = 39600, which is 11:00
// UTC. The result is rounded because a day fraction in a double rarely hits a whole second
// exactly.
int64_t OutputTimeStamp(double dateTime) {
  if (dateTime < 0) return -1;
  if (dateTime == 0) return static_cast<int64_t>(std::time(nullptr));
  // The local standard offset from UTC, without daylight saving.
  tzset();
  // timezone counts seconds west of UTC, so the sign is turned to get days east; tzset has to run
  // first to fill it in.
  const double standardOffsetDays = -static_cast<double>(timezone) / 86400.0;
  return std::llround((dateTime - 25569.0 - standardOffsetDays) * 86400.0);
}

// With codecPass false, as when InsertInputFile builds its task, the codec options in the extra
// text are not applied.
void ApplyInputOptions(TFFmpeg& task, const TInputOptions& options, bool codecPass) {
  ApplyExtOptions(task, options.ExtOptions, ocGeneral);
  if (codecPass) ApplyExtOptions(task, options.ExtOptions, ocCodec);
  SetIfNotEmpty(task, "f", options.FileFormat);
  task.SetStartTime(options.TimeStart);
  SetIfNotNegative(task, "programid", options.ProgramID);
}

// Each pass over the extra options comes before the record fields of the same stage, and codecs
// are named before presets are applied. A NormDefault other than ntPAL is sent as "ntsc".
void ApplyOutputOptions(TFFmpeg& task, const TOutputOptions& options) {
  if (options.TargetType != ttIgnore)
    task.SetTarget(TargetWord(options.TargetType), NormWord(options.NormType),
                   options.NormDefault == ntPAL ? "pal" : "ntsc");
  ApplyExtOptions(task, options.ExtOptions, ocCodec);
  SetIfNotEmpty(task, "acodec", options.AudioCodec);
  SetIfNotEmpty(task, "vcodec", options.VideoCodec);
  SetIfNotEmpty(task, "scodec", options.SubtitleCodec);
  ApplyExtOptions(task, options.ExtOptions, ocPreset);
  if (!options.AudioPreset.empty()) task.ApplyPreset("apre", options.AudioPreset);
  if (!options.VideoPreset.empty()) task.ApplyPreset("vpre", options.VideoPreset);
  if (!options.SubtitlePreset.empty()) task.ApplyPreset("spre", options.SubtitlePreset);
  ApplyExtOptions(task, options.ExtOptions, ocGeneral);
  ApplyOwnFields(task, options);
  ApplyExtOptions(task, options.ExtOptions, ocSize);
  SetIfNotEmpty(task, "s", options.FrameSize);
  ApplyExtOptions(task, options.ExtOptions, ocFilter);
  SetIfNotEmpty(task, "vfilters", options.VideoFilters);
}

}  // namespace vexmora
