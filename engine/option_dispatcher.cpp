// Options given as name and value texts, the way a command-line transcoder
// reads its argument list.
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "engine/conversion_task.h"
#include "engine/ffmpeg_exception.h"
#include "engine/option_values.h"
#include "medialib/logger.h"
#include "platform/text_utils.h"

namespace vexmora {

namespace {

// One option as the dispatcher hands it to its handler.
struct TOptionCall {
  TCustomFFmpeg& Task;
  const std::string& Name;
  const std::string& Value;
};

using THandler = void (*)(const TOptionCall& call);
using TOptionTable = std::unordered_map<std::string_view, THandler>;

// Flags are on for any value but "0".
bool Flag(const std::string& value) { return value != "0"; }

void DoNothing(const TOptionCall& call) {
  TFFLogger::Instance().Log(&call.Task, llInfo, "Do nothing: option - " + call.Name);
}

// "[pal-|ntsc-|film-]type"
void Target(const TOptionCall& call) {
  std::string type = TrimText(call.Value);
  std::string norm = "auto";
  for (const char* prefix : {"pal-", "ntsc-", "film-"}) {
    const std::string text = prefix;
    if (type.compare(0, text.size(), text) == 0) {
      norm = text.substr(0, text.size() - 1);
      type.erase(0, text.size());
      break;
    }
  }
  call.Task.SetTarget(type, norm, "ntsc");
}


const TOptionTable& OptionTable() {
  static const TOptionTable table{
      {"L", DoNothing}, {"h", DoNothing}, {"version", DoNothing}, {"formats", DoNothing},
      {"codecs", DoNothing}, {"bsfs", DoNothing}, {"protocols", DoNothing},
      {"filters", DoNothing}, {"i", DoNothing}, {"y", DoNothing}, {"benchmark", DoNothing},
      {"loglevel", [](const TOptionCall& c) { TFFLogger::Instance().OptLogLevel(c.Value); }},
      {"f", [](const TOptionCall& c) { c.Task.SetFormat(c.Value); }},
      {"map", [](const TOptionCall& c) { c.Task.AddStreamMap(c.Value); }},
      {"map_meta_data", [](const TOptionCall& c) { c.Task.AddMetaDataMap(c.Value); }},
      {"t", [](const TOptionCall& c) { c.Task.SetRecordingTime(ParseTimeOption(c.Name, c.Value, true)); }},
      {"fs", [](const TOptionCall& c) { c.Task.Flimit_filesize = StrToInt64(c.Value); }},
      {"ss", [](const TOptionCall& c) { c.Task.Fstart_time = ParseTimeOption(c.Name, c.Value, true); }},
      {"itsoffset", [](const TOptionCall& c) { c.Task.Finput_ts_offset = ParseTimeOption(c.Name, c.Value, true); }},
      {"itsscale", [](const TOptionCall& c) { c.Task.SetInputTimestampScale(c.Value); }},
      {"timestamp", [](const TOptionCall& c) {
        c.Task.Frec_timestamp = std::llround(static_cast<double>(ParseTimeOption(c.Name, c.Value, false)) / 1e6);
      }},
      {"metadata", [](const TOptionCall& c) { c.Task.AddMetadata(c.Value); }},
      {"dframes", [](const TOptionCall& c) { c.Task.Fmax_frames[AVMEDIA_TYPE_DATA] = StrToInt(c.Value); }},
      {"timelimit", [](const TOptionCall& c) {
        TFFLogger::Instance().Log(&c.Task, llWarning, "Warning: -timelimit not implemented on Windows");
      }},
      {"dump", [](const TOptionCall& c) { c.Task.Fdo_pkt_dump = Flag(c.Value); }},
      {"hex", [](const TOptionCall& c) { c.Task.Fdo_hex_dump = Flag(c.Value); }},
      {"re", [](const TOptionCall& c) { c.Task.Frate_emu = Flag(c.Value); }},
      {"loop_input", [](const TOptionCall& c) { c.Task.Floop_input = Flag(c.Value); }},
      {"loop_output", [](const TOptionCall& c) { c.Task.Floop_output = StrToInt(c.Value); }},
      {"v", [](const TOptionCall& c) { c.Task.SetVerbose(StrToInt(c.Value)); }},
      {"target", Target},
      {"threads", [](const TOptionCall& c) { throw FFmpegException("TODO: option - " + c.Name); }},
      {"vsync", [](const TOptionCall& c) { c.Task.Fvideo_sync_method = StrToInt(c.Value); }},
      {"async", [](const TOptionCall& c) { c.Task.Faudio_sync_method = StrToInt(c.Value); }},
      {"adrift_threshold", [](const TOptionCall& c) { c.Task.Faudio_drift_threshold = static_cast<float>(StrToFloat(c.Value)); }},
      {"vglobal", [](const TOptionCall& c) { c.Task.Fvideo_global_header = StrToInt(c.Value); }},
      {"copyts", [](const TOptionCall& c) { c.Task.Fcopy_ts = true; }},
      {"shortest", [](const TOptionCall& c) { c.Task.Fopt_shortest = Flag(c.Value); }},
      {"dts_delta_threshold", [](const TOptionCall& c) { c.Task.Fdts_delta_threshold = static_cast<float>(StrToFloat(c.Value)); }},
      {"programid", [](const TOptionCall& c) { c.Task.Fopt_programid = StrToInt(c.Value); }},
      {"xerror", [](const TOptionCall& c) { c.Task.Fexit_on_error = true; }},
      {"copyinkf", [](const TOptionCall& c) { c.Task.Fcopy_initial_nonkeyframes = StrToInt(c.Value) != 0; }},
      {"b", [](const TOptionCall& c) { c.Task.SetBitrate(c.Name, c.Value); }},
      {"vb", [](const TOptionCall& c) { c.Task.SetBitrate(c.Name, c.Value); }},
      {"vframes", [](const TOptionCall& c) { c.Task.Fmax_frames[AVMEDIA_TYPE_VIDEO] = StrToInt(c.Value); }},
      {"r", [](const TOptionCall& c) { c.Task.SetFrameRate(c.Value); }},
      {"s", [](const TOptionCall& c) { c.Task.SetFrameSize(c.Value); }},
      {"aspect", [](const TOptionCall& c) { c.Task.SetAspectRatio(c.Value); }},
      {"pix_fmt", [](const TOptionCall& c) { c.Task.SetPixelFormat(c.Value); }},
      {"croptop", [](const TOptionCall& c) { c.Task.SetCropTop(StrToInt(c.Value)); }},
      {"cropbottom", [](const TOptionCall& c) { c.Task.SetCropBottom(StrToInt(c.Value)); }},
      {"cropleft", [](const TOptionCall& c) { c.Task.SetCropLeft(StrToInt(c.Value)); }},
      {"cropright", [](const TOptionCall& c) { c.Task.SetCropRight(StrToInt(c.Value)); }},
      {"padtop", [](const TOptionCall& c) { c.Task.SetPadTop(StrToInt(c.Value)); }},
      {"padbottom", [](const TOptionCall& c) { c.Task.SetPadBottom(StrToInt(c.Value)); }},
      {"padleft", [](const TOptionCall& c) { c.Task.SetPadLeft(StrToInt(c.Value)); }},
      {"padright", [](const TOptionCall& c) { c.Task.SetPadRight(StrToInt(c.Value)); }},
      {"padcolor", [](const TOptionCall& c) { c.Task.SetPadColor(StrToInt(c.Value)); }},
      {"intra", [](const TOptionCall& c) { c.Task.Fintra_only = Flag(c.Value); }},
      {"vn", [](const TOptionCall& c) { c.Task.Fvideo_disable = Flag(c.Value); }},
      {"vdt", [](const TOptionCall& c) { c.Task.Fvideo_discard = StrToInt(c.Value); }},
      {"qscale", [](const TOptionCall& c) { c.Task.SetQScale(static_cast<float>(StrToFloat(c.Value))); }},
      {"rc_override", [](const TOptionCall& c) { c.Task.Fvideo_rc_override_string = c.Value; }},
      {"vcodec", [](const TOptionCall& c) { c.Task.SetVideoCodec(c.Value); }},
      {"me_threshold", [](const TOptionCall& c) { c.Task.Fme_threshold = StrToInt(c.Value); }},
      {"sameq", [](const TOptionCall& c) { c.Task.Fsame_quality = Flag(c.Value); }},
      {"pass", [](const TOptionCall& c) { c.Task.SetPass(StrToInt(c.Value)); }},
      {"passlogfile", [](const TOptionCall& c) { c.Task.Fpass_logfilename_prefix = c.Value; }},
      {"deinterlace", [](const TOptionCall& c) { c.Task.Fdo_deinterlace = Flag(c.Value); }},
      {"psnr", [](const TOptionCall& c) { c.Task.Fdo_psnr = Flag(c.Value); }},
      {"vstats", [](const TOptionCall& c) { c.Task.SetVideoStatsFile(c.Name, c.Value); }},
      {"vstats_file", [](const TOptionCall& c) { c.Task.SetVideoStatsFile(c.Name, c.Value); }},
      {"vhook", [](const TOptionCall& c) { c.Task.AddVideoHook(c.Value); }},
      {"vfilters", [](const TOptionCall& c) { c.Task.SetVideoFilters(c.Value); }},
      {"intra_matrix", [](const TOptionCall& c) { c.Task.SetIntraMatrix(c.Value); }},
      {"inter_matrix", [](const TOptionCall& c) { c.Task.SetInterMatrix(c.Value); }},
      {"top", [](const TOptionCall& c) { c.Task.Ftop_field_first = StrToInt(c.Value); }},
      {"dc", [](const TOptionCall& c) { c.Task.Fintra_dc_precision = StrToInt(c.Value); }},
      {"vtag", [](const TOptionCall& c) { c.Task.SetVideoTag(c.Value); }},
      {"newvideo", [](const TOptionCall& c) { c.Task.AddNewOutputStream(AVMEDIA_TYPE_VIDEO); }},
      {"vlang", [](const TOptionCall& c) { c.Task.Fvideo_language = c.Value; }},
      {"qphist", [](const TOptionCall& c) { c.Task.Fqp_hist = Flag(c.Value); }},
      {"force_fps", [](const TOptionCall& c) { c.Task.Fforce_fps = Flag(c.Value); }},
      {"ab", [](const TOptionCall& c) { c.Task.SetBitrate(c.Name, c.Value); }},
      {"aframes", [](const TOptionCall& c) { c.Task.Fmax_frames[AVMEDIA_TYPE_AUDIO] = StrToInt(c.Value); }},
      {"aq", [](const TOptionCall& c) { c.Task.Faudio_qscale = static_cast<float>(StrToFloat(c.Value)); }},
      {"ar", [](const TOptionCall& c) { c.Task.SetAudioSampleRate(StrToInt(c.Value)); }},
      {"ac", [](const TOptionCall& c) { c.Task.SetAudioChannels(StrToInt(c.Value)); }},
      {"an", [](const TOptionCall& c) { c.Task.Faudio_disable = Flag(c.Value); }},
      {"acodec", [](const TOptionCall& c) { c.Task.SetAudioCodec(c.Value); }},
      {"atag", [](const TOptionCall& c) { c.Task.SetAudioTag(c.Value); }},
      {"vol", [](const TOptionCall& c) { c.Task.Faudio_volume = StrToInt(c.Value); }},
      {"newaudio", [](const TOptionCall& c) { c.Task.AddNewOutputStream(AVMEDIA_TYPE_AUDIO); }},
      {"alang", [](const TOptionCall& c) { c.Task.Faudio_language = c.Value; }},
      {"sample_fmt", [](const TOptionCall& c) { c.Task.SetAudioSampleFormat(c.Value); }},
      {"sn", [](const TOptionCall& c) { c.Task.Fsubtitle_disable = Flag(c.Value); }},
      {"scodec", [](const TOptionCall& c) { c.Task.SetSubtitleCodec(c.Value); }},
      {"newsubtitle", [](const TOptionCall& c) { c.Task.AddNewOutputStream(AVMEDIA_TYPE_SUBTITLE); }},
      {"slang", [](const TOptionCall& c) { c.Task.Fsubtitle_language = c.Value; }},
      {"stag", [](const TOptionCall& c) { c.Task.SetSubtitleTag(c.Value); }},
      {"vc", [](const TOptionCall& c) { c.Task.Fvideo_channel = StrToInt(c.Value); }},
      {"tvstd", [](const TOptionCall& c) { c.Task.SetVideoStandard(c.Value); }},
      {"isync", [](const TOptionCall& c) { c.Task.Finput_sync = Flag(c.Value); }},
      {"muxdelay", [](const TOptionCall& c) { c.Task.Fmux_max_delay = static_cast<float>(StrToFloat(c.Value)); }},
      {"muxpreload", [](const TOptionCall& c) { c.Task.Fmux_preload = static_cast<float>(StrToFloat(c.Value)); }},
      {"absf", [](const TOptionCall& c) { c.Task.AddBitstreamFilter(c.Name, c.Value); }},
      {"vbsf", [](const TOptionCall& c) { c.Task.AddBitstreamFilter(c.Name, c.Value); }},
      {"sbsf", [](const TOptionCall& c) { c.Task.AddBitstreamFilter(c.Name, c.Value); }},
      {"apre", [](const TOptionCall& c) { c.Task.ApplyPreset(c.Name, c.Value); }},
      {"vpre", [](const TOptionCall& c) { c.Task.ApplyPreset(c.Name, c.Value); }},
      {"spre", [](const TOptionCall& c) { c.Task.ApplyPreset(c.Name, c.Value); }},
      {"fpre", [](const TOptionCall& c) { c.Task.ApplyPreset(c.Name, c.Value); }},
  };
  return table;
}

}  // namespace

void TCustomFFmpeg::SetOption(const std::string& name, const std::string& value) {
  const auto& table = OptionTable();
  const auto handler = table.find(name);
  if (handler != table.end())
    handler->second(TOptionCall{*this, name, value});
  else
    SetLibraryOption(name, value);  // unknown names are dropped silently
}

}  // namespace vexmora
