/*
 * Holds the settings side of a conversion task: it creates, resets and frees the task and turns
 * option values into stored settings. The setters check a value first and store it afterwards; an
 * unusable one is either ignored or ends in an FFmpegException. Library options take another path,
 * through FOptions, which ResetTask builds and CleanupTask frees. The order of calls matters: the
 * crop setters shrink the frame size stored before them, and a library option is recorded with the
 * codec and format names known at that moment. The post-hook set is guarded by one lock shared by
 * the tasks.
 */
#include "engine/conversion_task.h"

#include <cstring>

#include "engine/ffmpeg_exception.h"
#include "engine/video_limits.h"
#include "medialib/loader.h"
#include "medialib/logger.h"
#include "platform/text_utils.h"

extern "C" {
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
}

namespace vexmora {

TCustomFFmpeg::TCustomFFmpeg() = default;

// The threads use the members, so they must have ended before anything is freed. CleanupTask is
// virtual, but a call from a destructor runs this class's version, so a derived class has to
// release its own part in its own destructor.
TCustomFFmpeg::~TCustomFFmpeg() {
  Stop(true);
  JoinThreads();
  CleanupTask();
}

// Without the converter libraries this returns at once and leaves the task as it was. Otherwise
// the threads are joined first, because the steps after it free and overwrite state that a worker
// may still be using.
void TCustomFFmpeg::ResetTask() {
  if (!TFFmpegLoader::Instance().Loaded(ConverterLibraries)) return;
  JoinThreads();
  CleanupTask();
  RestoreDefaults();
  FConverting = false;
  FBroken = false;
  FFinished = false;
  FTerminated = false;
  FFatalException = false;
  FFatalMessage.clear();
  FLastErrMsg.clear();
  // Built last: the constructor takes Fsws_flags, which must already be back at its default, and
  // CleanupTask has just dropped the previous object.
  FOptions = std::make_unique<TFFOptions>(Fsws_flags);
}

void TCustomFFmpeg::RestoreDefaults() {
  // Assigns the base-class part alone, so the settings return to their initial values while
  // FOptions, the open files and the run counters are untouched.
  static_cast<TTaskSettings&>(*this) = TTaskSettings{};
}

void TCustomFFmpeg::CleanupTask() {
  // While FOptions is null, SetLibraryOption and SetBitrate return false; ResetTask ends that
  // state.
  FOptions.reset();
  CloseOutputs();
  CloseInputs();
  Fvstats_file.reset();
  Fintra_matrix.reset();
  Finter_matrix.reset();
  Fvstats_filename.clear();
  Fvideo_codec_name.clear();
  Faudio_codec_name.clear();
  Fsubtitle_codec_name.clear();
  Fvideo_standard.clear();
  Fvideo_rc_override_string.clear();
  Fvideo_language.clear();
  Faudio_language.clear();
  Fsubtitle_language.clear();
  Fsubtitle_codec_tag = 0;
}

// A copy of the names as they stand now. SetLibraryOption passes it along with each option, so a
// codec or format chosen later is not part of what an earlier option was recorded with.
TEncoderNames TCustomFFmpeg::EncoderNames() const {
  return {Fvideo_codec_name, Faudio_codec_name, Fsubtitle_codec_name, Flast_asked_format};
}

void TCustomFFmpeg::SetFormat(const std::string& name) {
  if (name.empty()) return;
  if (name == "pgmyuv") {
    Fpgmyuv_compatibility_hack = true;
    TFFLogger::Instance().Log(this, llInfo, "pgmyuv format is deprecated, use image2");
    Flast_asked_format = "image2";
    return;
  }
  Flast_asked_format = name;
}

void TCustomFFmpeg::SetFrameRate(const std::string& rate) {
  if (rate.empty()) return;
  AVRational parsed{0, 0};
  if (av_parse_video_rate(&parsed, rate.c_str()) < 0) throw FFmpegException("Incorrect frame rate");
  if (const std::string problem = VideoRateProblem(parsed, rate); !problem.empty()) throw FFmpegException(problem);
  // Reached after both checks, so a rate that throws leaves the earlier one in place; an empty
  // problem text means the rate can be used.
  Fframe_rate = parsed;
}

void TCustomFFmpeg::SetFrameSize(const std::string& size) {
  if (size.empty()) return;
  int width = 0;
  int height = 0;
  if (av_parse_video_size(&width, &height, size.c_str()) < 0)
    throw FFmpegException("Incorrect frame size");
  Fframe_width = width;
  Fframe_height = height;
}

namespace {

// The integer at the start of `text`, 0 when there is none.
int LeadingIntOrZero(const std::string& text) {
  try {
    // stoi stops at the first character that is no digit, so "16abc" gives 16. It throws both for
    // text without a number and for one too large for an int, and either case becomes 0.
    return std::stoi(TrimText(text));
  } catch (const std::exception&) {
    return 0;
  }
}

// A whole decimal number, 0 when the text is not one.
double FloatOrZero(const std::string& text) {
  const std::string trimmed = TrimText(text);
  char* end = nullptr;
  const double value = std::strtod(trimmed.c_str(), &end);
  // The parse must reach the end of the text: "1.85" is accepted, while "1.85x" and an empty text
  // give 0.
  return !trimmed.empty() && end == trimmed.c_str() + trimmed.size() ? value : 0.0;
}

// Logs a format table of the library, one trimmed line per format; index -1
// gives the heading.
void LogFormatTable(const void* sender, int count, void (*describe)(char*, int, int)) {
  char line[256];
  for (int format = -1; format < count; ++format) {
    describe(line, sizeof(line), format);
    TFFLogger::Instance().Log(sender, llInfo, TrimText(line));
  }
}

}  // namespace

// Takes "16:9", stored as about 1.778, or a plain number such as "1.85". Zero doubles as the mark
// of unreadable text, so "16:0", "16:" and "wide" all throw and leave the earlier ratio in place.
void TCustomFFmpeg::SetAspectRatio(const std::string& aspect) {
  if (aspect.empty()) return;
  double ratio = 0;
  const auto colon = aspect.find(':');
  if (colon != std::string::npos) {
    const int numerator = LeadingIntOrZero(aspect.substr(0, colon));
    const int denominator = LeadingIntOrZero(aspect.substr(colon + 1));
    ratio = denominator > 0 ? static_cast<double>(numerator) / denominator : 0.0;
  } else {
    ratio = FloatOrZero(aspect);
  }
  if (ratio == 0) throw FFmpegException("Incorrect aspect ratio specification.");
  Fframe_aspect_ratio = static_cast<float>(ratio);
  AspectRatioGiven = true;
}

void TCustomFFmpeg::SetPixelFormat(const std::string& name) {
  // The name "list" is a query: it logs the table and leaves the chosen format unchanged.
  if (name == "list") {
    LogFormatTable(this, AV_PIX_FMT_NB, [](char* line, int size, int format) {
      av_get_pix_fmt_string(line, size, static_cast<AVPixelFormat>(format));
    });
    return;
  }
  const AVPixelFormat format = av_get_pix_fmt(name.c_str());
  if (format == AV_PIX_FMT_NONE)
    throw FFmpegException("Unknown pixel format requested: " + name);
  Fframe_pix_fmt = format;
}

void TCustomFFmpeg::SetAudioSampleFormat(const std::string& name) {
  if (name == "list") {
    LogFormatTable(this, AV_SAMPLE_FMT_NB, [](char* line, int size, int format) {
      av_get_sample_fmt_string(line, size, static_cast<AVSampleFormat>(format));
    });
    return;
  }
  Faudio_sample_fmt = av_get_sample_fmt(name.c_str());
}

// Shrinks the stored frame size by the band, so a second crop on the same axis is checked against
// what is left. With a height of 480, a top crop of 8 leaves 472, and a bottom crop must then be
// below 472. Setting the same side twice subtracts twice. Negative values are ignored.
void TCustomFFmpeg::SetCrop(int value, int& band, int& dimension, bool vertical) {
  if (value < 0) return;
  if (value >= dimension)
    throw FFmpegException(std::string(vertical ? "Vertical" : "Horizontal") +
                          " crop dimensions are outside the range of the original image.\n"
                          "Remember to crop first and scale second.");
  band = value;
  dimension -= value;
}

void TCustomFFmpeg::SetCropTop(int value) { SetCrop(value, Fframe_topBand, Fframe_height, true); }
void TCustomFFmpeg::SetCropBottom(int value) {
  SetCrop(value, Fframe_bottomBand, Fframe_height, true);
}
void TCustomFFmpeg::SetCropLeft(int value) { SetCrop(value, Fframe_leftBand, Fframe_width, false); }
void TCustomFFmpeg::SetCropRight(int value) {
  SetCrop(value, Fframe_rightBand, Fframe_width, false);
}

void TCustomFFmpeg::SetPadTop(int value) { if (value >= 0) Fframe_padtop = value; }
void TCustomFFmpeg::SetPadBottom(int value) { if (value >= 0) Fframe_padbottom = value; }
void TCustomFFmpeg::SetPadLeft(int value) { if (value >= 0) Fframe_padleft = value; }
void TCustomFFmpeg::SetPadRight(int value) { if (value >= 0) Fframe_padright = value; }

// The colour comes as 0x00BBGGRR; the padding is drawn in Y, Cb, Cr with
// fixed-point BT.601 coefficients (arithmetic shifts round towards minus
// infinity).
void TCustomFFmpeg::SetPadColor(int color) {
  const int r = color & 0xFF;
  const int g = (color >> 8) & 0xFF;
  const int b = (color >> 16) & 0xFF;
  // The coefficients are scaled by 1024. Pure red, 0x0000FF, gives Y 76, Cb 85 and Cr 255. The
  // chroma lines add 511 instead of 512 to stay within a byte: for red, 130560 + 512 would shift
  // to 128 and make Cr 256.
  Fpadcolor[0] = (307 * r + 602 * g + 117 * b + 512) >> 10;
  Fpadcolor[1] = ((-173 * r - 340 * g + 512 * b + 511) >> 10) + 128;
  Fpadcolor[2] = ((512 * r - 429 * g - 84 * b + 511) >> 10) + 128;
}

void TCustomFFmpeg::SetQScale(float value) {
  // Written as a negated range test so that NaN, which fails every comparison, is refused too.
  if (!(value > 0.0f && value <= 255.0f)) throw FFmpegException("qscale must be > 0.0 and <= 255");
  Fvideo_qscale = value;
}

void TCustomFFmpeg::SetAudioSampleRate(int value) { if (value > 0) Faudio_sample_rate = value; }
void TCustomFFmpeg::SetAudioChannels(int value) { if (value > 0) Faudio_channels = value; }

// The name "copy" sets the flag and leaves the name empty, so it is never taken for an encoder's
// name. An empty name changes nothing.
void TCustomFFmpeg::SetCodecName(const std::string& name, std::string& field, bool& copyFlag) {
  if (name.empty()) return;
  field.clear();
  if (name == "copy")
    copyFlag = true;
  else
    field = name;
}

void TCustomFFmpeg::SetVideoCodec(const std::string& name) {
  SetCodecName(name, Fvideo_codec_name, Fvideo_stream_copy);
}
void TCustomFFmpeg::SetAudioCodec(const std::string& name) {
  SetCodecName(name, Faudio_codec_name, Faudio_stream_copy);
}
void TCustomFFmpeg::SetSubtitleCodec(const std::string& name) {
  SetCodecName(name, Fsubtitle_codec_name, Fsubtitle_stream_copy);
}

void TCustomFFmpeg::SetTag(const std::string& tag, uint32_t& field, const char* kind) {
  if (tag.empty()) return;
  if (tag.size() != 4) throw FFmpegException(std::string(kind) + " tag parameter must be 4 chars");
  // MKTAG puts the first character in the lowest byte, whatever the byte order of the machine.
  field = MKTAG(tag[0], tag[1], tag[2], tag[3]);
}

void TCustomFFmpeg::SetVideoTag(const std::string& tag) { SetTag(tag, Fvideo_codec_tag, "video"); }
void TCustomFFmpeg::SetAudioTag(const std::string& tag) { SetTag(tag, Faudio_codec_tag, "audio"); }
void TCustomFFmpeg::SetSubtitleTag(const std::string& tag) {
  SetTag(tag, Fsubtitle_codec_tag, "subtitle");
}

void TCustomFFmpeg::SetVideoFilters(const std::string& filters) {
  if (!filters.empty()) Fvfilters = filters;
}

// Keeps the limit in microseconds and in seconds, 2500000 and 2.5 for example, and also makes it
// the total output duration. The three must change together.
void TCustomFFmpeg::SetRecordingTime(int64_t microseconds) {
  if (microseconds == AV_NOPTS_VALUE) return;
  Frecording_time = microseconds;
  Frecording_time_f = static_cast<double>(microseconds) / 1000000.0;
  FTotalOutputDuration = microseconds;
}

void TCustomFFmpeg::SetStartTime(int64_t microseconds) {
  if (microseconds != AV_NOPTS_VALUE) Fstart_time = microseconds;
}

void TCustomFFmpeg::SetProgramId(int value) { if (value >= 0) Fopt_programid = value; }
void TCustomFFmpeg::SetAudioVolume(int value) { if (value >= 0) Faudio_volume = value; }
void TCustomFFmpeg::SetMuxMaxDelay(float seconds) { if (seconds > 0) Fmux_max_delay = seconds; }
void TCustomFFmpeg::SetMuxPreload(float seconds) { if (seconds > 0) Fmux_preload = seconds; }

void TCustomFFmpeg::SetPass(int value) {
  if (value != 1 && value != 2) throw FFmpegException("pass number can be only 1 or 2");
  Fdo_pass = value;
}

bool TCustomFFmpeg::SetLibraryOption(const std::string& name, const std::string& value) {
  // The options object is tested first because the task has none before ResetTask; callers see
  // that case as an option that was not accepted.
  if (!FOptions || !FOptions->SetLibraryOption(name, value, EncoderNames())) return false;
  if (FOptions->DebugRequested()) TFFLogger::Instance().SetLogLevel(llDebug);
  return true;
}

bool TCustomFFmpeg::SetLibraryOptionInt(const std::string& name, int value) {
  return SetLibraryOption(name, std::to_string(value));
}

// The first letter of the name selects the audio or the video options, from which the recorded
// rate is read back. A value of 64 draws the warning but stays in force, and the call still
// succeeds.
bool TCustomFFmpeg::SetBitrate(const std::string& name, const std::string& value) {
  if (!SetLibraryOption(name, value)) return false;
  const bool audio = !name.empty() && name[0] == 'a';
  if (FOptions->CodecOptionInt(audio, "b") < 1000)
    TFFLogger::Instance().Log(this, llWarning,
                              "WARNING: The bitrate parameter is set too low. It takes bits/s as "
                              "argument, not kbits/s");
  return true;
}

void TCustomFFmpeg::AddMetadata(const std::string& key, const std::string& value) {
  Fmetadata.emplace_back(key, value);
}

void TCustomFFmpeg::AddMetadata(const std::string& keyAndValue) {
  // Splits at the first equals sign, so "title=a=b" stores the value "a=b" under "title".
  const auto equals = keyAndValue.find('=');
  if (equals == std::string::npos) throw FFmpegException("Missing =");
  AddMetadata(keyAndValue.substr(0, equals), keyAndValue.substr(equals + 1));
}

std::recursive_mutex& TCustomFFmpeg::PostHookLock() {
  // One lock for the whole process, created on first use. It is recursive, so code already holding
  // it, such as an OnPostHooksChanged override, can call PostHooks on the same thread without
  // deadlock.
  static std::recursive_mutex lock;
  return lock;
}

void TCustomFFmpeg::SetPostHooks(TPostHooks hooks) {
  std::lock_guard<std::recursive_mutex> guard(PostHookLock());
  // Runs before the assignment, so an override still finds the old set in place; if it throws, the
  // set stays unchanged.
  OnPostHooksChanged(FPostHooks, hooks);
  FPostHooks = hooks;
}

TPostHooks TCustomFFmpeg::PostHooks() const {
  std::lock_guard<std::recursive_mutex> guard(PostHookLock());
  return FPostHooks;
}



}  // namespace vexmora
