#include "profiles/output_composition.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <filesystem>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/ini_file.h"
#include "platform/text_utils.h"
#include "profiles/output_type_check.h"
#include "profiles/overlay_image.h"
#include "profiles/profile_options.h"

namespace vexmora {

namespace {

// The rules below keep the encoder names they were written with; this is the
// one place that knows what those names are called in the libraries now.
struct TNameMapping {
  const char* Written;
  const char* Current;
};
constexpr TNameMapping EncoderNameMappings[] = {
    {"libfaac", "aac"}, {"vorbis", "libvorbis"},  // the built-in encoder is experimental
};

constexpr int32_t CheckedFlag = -1;  // how the records carry a ticked box

int32_t IntegerOr(const std::string& text, int32_t fallback) {
  int32_t value = fallback;
  return ParseIniInteger(text, value) ? value : fallback;
}

int32_t EvenIntegerOf(const std::string& text) { return IntegerOr(text, 0) / 2 * 2; }

// kbit/s to bit/s, rounded, kept within the record's 32-bit field.
int32_t BitsPerSecond(double kilobits) {
  const double bits = std::round(kilobits * 1000);
  return static_cast<int32_t>(std::clamp(bits, 0.0, double{std::numeric_limits<int32_t>::max()}));
}

void ApplyAudioBasics(const TOutputProfileOptions& profile, TOutputOptions& out) {
  if (profile.A_Channel > 0) out.AudioChannels = profile.A_Channel;
  if (profile.A_SampleRate > 0) out.AudioSampleRate = profile.A_SampleRate;
}

std::string AspectRatioText(int32_t index) {
  static const char* const ratios[] = {"4:3", "16:9", "37:20", "47:20"};
  return index >= 1 && index <= 4 ? ratios[index - 1] : std::string();
}

TOptionNormType NormOf(int32_t index) {
  if (index == 1) return ntPAL;
  return index >= 2 ? ntNTSC : ntAuto;
}

// One more line of library options; the record's earlier lines stay.
void AddExtOption(TOutputOptions& out, const std::string& name, const std::string& value) {
  out.ExtOptions += name + "=" + value + "\r\n";
}

void ApplyVideoEncoder(const std::string& word, TOutputOptions& out) {
  if (word == "divx") {
    out.VideoCodec = "mpeg4";
    out.VideoTag = "DIVX";
  } else if (word == "xvid") {
    out.VideoCodec = "libxvid";
  } else if (word == "x264" || word == "h264") {
    out.VideoCodec = "libx264";
    out.VideoPreset = "libx264-default";
  } else if (word == "msmpeg4v3") {
    out.VideoCodec = "msmpeg4";
  } else if (word == "realvideo") {
    out.VideoCodec = "rv10";
  } else if (word == "flv video") {
    out.VideoCodec.clear();  // the container's own default
  } else if (word == "dvvideo") {
    out.VideoCodec = "dvvideo";
    out.AudioSampleRate = 48000;
    // PAL DV runs at 25 frames a second; 29.97 made the DV muxer refuse
    // every frame of the PAL target.
    out.FrameRate = "25";
    out.ExtOptions = "target=pal-dv\r\n";
    out.FrameSize.clear();
    out.FrameAspectRatio = "5:4";
    out.AudioChannels = 2;
  } else if (word == StreamCopyWord) {
    out.VideoCodec = StreamCopyWord;
  } else if (word == "hevc") {
    out.VideoCodec = "libx265";
    AddExtOption(out, "x265-params", "log-level=error");  // the library prints its notes itself
  } else if (word == "vp9") {
    // The library's default speed is meant for a two-pass master: hours for
    // a short clip. This one is the usual choice for files to keep.
    out.VideoCodec = "libvpx-vp9";
    AddExtOption(out, "deadline", "good");
    AddExtOption(out, "cpu-used", "4");
    AddExtOption(out, "row-mt", "1");
  } else if (word == "av1") {
    out.VideoCodec = "libsvtav1";
    AddExtOption(out, "preset", "8");
  } else {
    out.VideoCodec = word;
  }
}

// Words whose encoder the output type rules leave alone: the streams kept as
// they are, and the encoders of constant-quality profiles.
bool KeepsItsVideoEncoder(const std::string& word) {
  return word == StreamCopyWord || word == "hevc" || word == "vp9" || word == "av1";
}

std::string AudioCodecOf(const std::string& word) {
  if (word == "aac") return "libfaac";
  if (word == "mp3" || word == "mp3 audio") return "libmp3lame";
  if (word == "ogg") return "libvorbis";
  if (word == "rmaudio") return {};  // the container's own default
  if (word == "opus") return "libopus";
  if (word == "amr_nb") return "libopencore_amrnb";
  return word;  // "wmav2" and every other word as it is
}

std::string VideoFiltersOf(const TOutFileSet& entry) {
  std::vector<std::string> items;
  if (entry.chkVertFlipChecked) items.emplace_back("vflip");
  if (entry.chkHoriFlipChecked) items.emplace_back("hflip");
  if (entry.chkNegateChecked) items.emplace_back("negate");
  if (entry.chkScaleChecked && !TrimText(entry.edtScaleText).empty())
    items.push_back("scale=" + TrimText(entry.edtScaleText));
  if (entry.chkRotateChecked)
    items.push_back("rotate=" + std::to_string(IntegerOr(TrimText(entry.edtRotateText), 45)));
  if (entry.chkSetPTSChecked && !TrimText(entry.edtSetPTSText).empty())
    items.push_back("setpts=" + TrimText(entry.edtSetPTSText));

  std::string joined;
  for (const std::string& item : items) joined += (joined.empty() ? "" : ",") + item;
  return joined;
}

// Decimal NTSC rates ("29.97", "23.976", ...) as the exact rates they stand
// for (30000/1001, 24000/1001); the library would read 2997/100.
std::string ExactFrameRate(const std::string& rate) {
  double value = 0;
  const auto [end, error] = std::from_chars(rate.data(), rate.data() + rate.size(), value);
  if (error != std::errc() || end != rate.data() + rate.size()) return rate;
  const double whole = std::round(value * 1.001);
  if (whole < 1 || std::fabs(value - std::round(value)) < 1e-9 || std::fabs(value - whole / 1.001) > 0.0015) return rate;
  return std::to_string(static_cast<long long>(whole) * 1000) + "/1001";
}

// H.264 for a player that takes only some of it: the device's own preset.
// The iPod preset's buffer (3000 kbit) exceeds level 1.3's 2000. With a
// single reference picture (ipod640) libx264 marks the intra pictures it
// puts at scene cuts as places to start decoding without making them IDR
// pictures; there they start a new group at once, which costs nothing when
// no picture refers further back anyway.
struct TDeviceRule {
  const char* Ext;
  const char* Preset;
  const char* Options;
};
constexpr TDeviceRule DeviceRules[] = {
    {".ipod264", "libx264-ipod320", "bufsize=2000000\r\n"},  // iPod video: Baseline, level 1.3
    {".iphone", "libx264-ipod640", "keyint_min=1\r\n"},     // iPhone, iPod touch: Baseline, level 3.0
    {".psp264", "libx264-ipod640", "keyint_min=1\r\n"},     // PSP: Baseline within its Main, level 3.0
    {".appletv", "libx264-main", ""},                        // Apple TV: Main
};

bool IsDiscType(const std::string& ext) {
  return ext == ".vcd" || ext == ".svcd" || ext == ".dvd" || ext == ".vob";
}

// The rules keyed on the output extension; may change the extension itself.
void ApplyOutputTypeRules(const TOutFileSet& entry, bool ownVideoEncoder, std::string& ext, TOutputOptions& out) {
  if (ext == ".flv" || ext == ".swf") {
    // These containers take MP3 only at these rates.
    const int32_t rate = out.AudioSampleRate;
    if (rate != 11025 && rate != 22050 && rate != 44100) out.AudioSampleRate = 22050;
  } else if (ext == ".ogg") {
    out.DisableVideo = true;
    out.AudioCodec = "vorbis";
  } else if (ext == ".ra" || ext == ".aiff" || ext == ".m4a") {
    out.DisableVideo = true;
  } else if (ext == ".psp") {
    out.FileFormat = "psp";
    out.VideoCodec = "mpeg4";
    out.AudioCodec = "libfaac";
    out.AudioSampleRate = 24000;
    ext = "_psp.mp4";
  } else if (ext == ".ipod") {
    out.VideoCodec = "mpeg4";
    out.AudioCodec = "libfaac";
    out.FrameSize = "320x240";
    ext = "_ipod.mp4";
  } else if (ext == ".rm10") {
    out.VideoCodec = "rv10";
    ext = "_rv10.rm";
  } else if (ext == ".rm") {
    out.VideoCodec = "rv10";
    out.AudioCodec.clear();
  } else if (ext == ".wmv") {
    out.VideoCodec = "wmv2";
    out.AudioCodec = "wmav2";
  } else if (ext == ".mkv") {
    if (!ownVideoEncoder) {
      out.VideoCodec = "libx264";
      out.VideoPreset = "libx264-default";
    }
  } else if (ext == ".wma") {
    out.DisableVideo = true;
    out.AudioCodec = "wmav2";
  } else if (ext == ".amr") {
    out.DisableVideo = true;
    out.AudioCodec = "libopencore_amrnb";
  } else if (ext == ".3gp") {
    out.AudioChannels = 1;
    out.AudioSampleRate = 8000;
  } else if (const auto device = std::find_if(std::begin(DeviceRules), std::end(DeviceRules),
                                              [&](const TDeviceRule& rule) { return ext == rule.Ext; });
             device != std::end(DeviceRules)) {
    out.VideoCodec = "libx264";
    out.VideoPreset = device->Preset;
    out.ExtOptions += device->Options;
    ext = ".mp4";
  } else if (IsDiscType(ext)) {
    out.TargetType = ext == ".vcd" ? ttVCD : ext == ".svcd" ? ttSVCD : ttDVD;
    if (ext == ".svcd") ext = ".mpg";
    out.NormType = NormOf(entry.grpNormItemIndex);
    out.NormDefault = ntPAL;
  }
}

// ".vcd" and ".dvd" outputs are named after the disc type and the norm.
void ApplyDiscEnding(const TOutputOptions& out, std::string& ext) {
  if (ext != ".vcd" && ext != ".dvd") return;
  const char* norm = out.NormType == ntPAL    ? "_pal.mpg"
                     : out.NormType == ntNTSC ? "_ntsc.mpg"
                                              : "_auto.mpg";
  ext[0] = '_';  // the dot
  ext += norm;
}

void ApplyOverlays(TOutFileSet& entry, TComposedOutput& composed) {
  TOutputOptions& out = composed.Options;
  out.WaterMarkEnabled = 0;  // the editor never offers the watermark
  out.WaterMarkImageFileName.clear();

  if (entry.chkAddImageChecked) {
    composed.Image = LoadOverlayImage(entry.edtImageFileText);
    if (!composed.Image) {
      entry.chkAddImageChecked = false;
      entry.edtImageFileText.clear();
    }
  }
  out.AddImgEnabled = entry.chkAddImageChecked ? CheckedFlag : 0;
  out.AddImageFileName = entry.edtImageFileText;
  out.AddImageLeft = entry.sEdAddImageLeftValue;
  out.AddImageTop = entry.sEdAddImageTopValue;
  out.TransparentColor = entry.btnTransparentColorColorValue;
  out.FBitmapImg = composed.Image.get();
  if (composed.Image) out.AlphaBlendValue = entry.edtAlphaBlendValue;

  out.AddTxetEnabled = entry.chkHookTxtChecked ? CheckedFlag : 0;
  out.AddTxet = entry.edtHookTxtText;
  out.AddTextLeft = entry.sEdAddTextLeftValue;
  out.AddTextTop = entry.sEdAddTextTopValue;
  out.AddTextFontDalogName = entry.TextFontDalog.Name;
  out.AddTextFontDalogSize = entry.TextFontDalog.Size;
  out.AddTextFontDalogColor = entry.TextFontDalog.Color;
  out.AddTextFontDalogStyle = entry.TextFontDalog.Style;
  // Decided after the picture was read: a hook with nothing to draw would
  // only cost every frame a round trip through a bitmap.
  out.CustomHook = entry.chkHookTxtChecked || entry.chkAddImageChecked;
}

void ApplyCropAndPad(const TOutFileSet& entry, TOutputOptions& out) {
  if (entry.chkCropChecked) {
    out.CropTop = EvenIntegerOf(entry.edtCropTopText);
    out.CropBottom = EvenIntegerOf(entry.edtCropBottomText);
    out.CropLeft = EvenIntegerOf(entry.edtCropLeftText);
    out.CropRight = EvenIntegerOf(entry.edtCropRightText);
  }
  if (entry.chkPadChecked) {
    out.PadTop = EvenIntegerOf(entry.edtPadTopText);
    out.PadBottom = EvenIntegerOf(entry.edtPadBottomText);
    out.PadLeft = EvenIntegerOf(entry.edtPadLeftText);
    out.PadRight = EvenIntegerOf(entry.edtPadRightText);
    out.PadColor = 0;  // black
  }
}

}  // namespace

std::string CurrentEncoderName(const std::string& name) {
  for (const TNameMapping& mapping : EncoderNameMappings)
    if (name == mapping.Written) return mapping.Current;
  return name;
}

TClipState ClipStateOf(const TOutFileSet& entry) {
  TClipState clip;
  clip.Start = entry.trcPreviewSelStart;
  clip.End = entry.trcPreviewSelEnd;
  clip.Enabled = clip.End > 0 && clip.Start < clip.End;
  clip.Checked = entry.chkCutClipChecked && clip.Enabled;
  return clip;
}

TInputOptions ComposeInputOptions(const std::string& fileName, const std::string& forcedFormat,
                                  const TClipState& clip) {
  TInputOptions in;
  InitInputOptions(in);
  in.FileName = fileName;
  in.FileFormat = forcedFormat;
  if (clip.Holds()) in.TimeStart = clip.Start;
  return in;
}

TComposedOutput ComposeOutputOptions(TOutFileSet& entry, const std::string& profileCell,
                                     const TClipState& clip, const TOutputNaming& naming) {
  const TOutputProfileOptions profile = ParseProfileOptions(profileCell);
  if (std::string problem = ProfileOutputProblem(profile.FileFormats, profile.Formats); !problem.empty())
    throw ProfileFormatError("The profile cannot be used: " + problem + ".");
  TComposedOutput composed;
  TOutputOptions& out = composed.Options;
  InitOutputOptions(out);

  std::string ext = ".";
  ext += LowerText(profile.Formats);
  const std::string container = LowerText(profile.FileFormats);
  // Longer names are no container names; the file name decides then.
  if (container.size() <= 18) out.FileFormat = container;

  ApplyAudioBasics(profile, out);
  if (entry.chkAudioVolumeChecked) out.AudioVolume = IntegerOr(entry.edtAudioVolumeText, -1);
  if (!profile.V_Resolution.empty()) out.FrameSize = profile.V_Resolution;
  if (!profile.V_FrameRate.empty()) out.FrameRate = ExactFrameRate(profile.V_FrameRate);
  out.FrameAspectRatio = AspectRatioText(entry.grpAspectRatioItemIndex);
  if (profile.V_BitRate > 0) out.VideoBitrate = BitsPerSecond(profile.V_BitRate);
  if (profile.A_BitRate > 0) out.AudioBitrate = BitsPerSecond(profile.A_BitRate);

  const std::string videoWord = LowerText(profile.V_Encoder);
  if (!videoWord.empty()) ApplyVideoEncoder(videoWord, out);
  if (!profile.A_Encoder.empty()) {
    out.AudioCodec = AudioCodecOf(LowerText(profile.A_Encoder));
    if (videoWord == "dvvideo") out.AudioCodec = "pcm_s16le";
  }
  if (profile.V_BitRate == 0 && profile.V_Encoder.empty() && profile.V_FrameRate.empty() &&
      profile.V_Resolution.empty())
    out.DisableVideo = true;  // an audio-only profile

  if (clip.Holds()) {
    out.TimeLength = clip.End - clip.Start;
    out.EnableCliped = CheckedFlag;
  }
  ApplyOverlays(entry, composed);
  out.CopyTimestamp = entry.chkCopyTimestampChecked;
  out.VideoFilters = VideoFiltersOf(entry);
  ApplyOutputTypeRules(entry, KeepsItsVideoEncoder(videoWord), ext, out);
  if (profile.V_Quality >= 0 && !out.DisableVideo) AddExtOption(out, "crf", std::to_string(profile.V_Quality));
  out.Info.TimeStamp = 0.0;  // stamped when the output is set up
  ApplyCropAndPad(entry, out);
  ApplyDiscEnding(out, ext);

  out.FileExt = ext;
  out.FileName = TemporaryOutputPath(naming.OutputFolder, ext);
  entry.OutputFileName = FinalOutputName(naming.OutputFolder, ext, entry.FileName,
                                         entry.OutputFileName, naming.NameInList);
  out.FinalFileName = (std::filesystem::path(naming.OutputFolder) / entry.OutputFileName).string();
  out.DisableSubtitle = true;

  out.VideoCodec = CurrentEncoderName(out.VideoCodec);
  out.AudioCodec = CurrentEncoderName(out.AudioCodec);
  return composed;
}

}  // namespace vexmora
