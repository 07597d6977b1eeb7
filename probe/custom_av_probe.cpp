/*
 * Opens or attaches a container, caches its size, stream counts and first stream indices, and
 * fills info records from it on request. LoadFile and SetFileHandle both close what was there, set
 * FFileHandle and then call RefreshStreamInfo, whose cached values the later queries rely on.
 * FOwnedFile is set only for a container opened here, while FFileHandle serves both cases. The
 * per-kind queries pass through ResolveStream, which picks or rejects a stream index. Failures go
 * through Report and ReportMessage, which log the text and keep it in FLastErrMsg.
 */
#include "probe/custom_av_probe.h"

#include <filesystem>
#include <system_error>

#include "medialib/loader.h"
#include "medialib/durations.h"
#include "medialib/error_texts.h"
#include "medialib/file_size_and_dates.h"
#include "medialib/stream_descriptions.h"
#include "medialib/unicode_io.h"
#include "probe/container_fields.h"
#include "probe/file_info_text.h"
#include "platform/text_utils.h"

namespace vexmora {

namespace {

// ResolveStream is the one caller and passes just audio, video or subtitle, so the default branch
// can stand for subtitles. Another kind would need its own case.
const char* KindName(AVMediaType kind) {
  switch (kind) {
    case AVMEDIA_TYPE_AUDIO: return "audio";
    case AVMEDIA_TYPE_VIDEO: return "video";
    default: return "subtitle";
  }
}

// An unusable time base would break every rescale; the stream keeps the repair.
void RepairTimeBase(AVStream* stream) {
  // A zero denominator takes the numerator's value, so 5/0 becomes 5/5, one second per tick. With
  // 0/0 that still leaves zero, and the next line makes it 0/1.
  if (stream->time_base.den != 0) return;
  stream->time_base.den = stream->time_base.num;
  if (stream->time_base.den == 0) stream->time_base.den = 1;
}

template <typename TInfo>
void FillCommon(TInfo& info, AVStream* stream) {
  info.Language = GetMetadataValue(stream->metadata, "language", "");
  info.CodecName = CodecDescription(stream->codecpar);
}

// StartTime and Duration stay in the stream's own time base, the scaled fields are in µs: with a
// time base of 1/90000, a start of 180000 gives 2000000. The time base has to be repaired before
// the first rescale.
template <typename TInfo>
void FillTimes(TInfo& info, AVStream* stream) {
  RepairTimeBase(stream);
  info.StartTime = stream->start_time;
  info.Duration = stream->duration;
  if (stream->start_time != AV_NOPTS_VALUE)
    info.StartTimeScaled = ToMicroseconds(stream->start_time, stream->time_base);
  if (stream->duration != AV_NOPTS_VALUE) {
    info.DurationScaled = ToMicroseconds(stream->duration, stream->time_base);
    // Plausibility can be judged only on the µs value, and a rejected duration is wiped in both
    // units so that the two fields never disagree.
    if (!IsPlausibleDuration(info.DurationScaled)) info.Duration = info.DurationScaled = AV_NOPTS_VALUE;
  }
}

// Width over height of the picture as shown, corrected for non-square pixels: 720x576 with pixels
// of 16/15 gives 768/576, about 1.33. The result is 0 when unknown, and a pixel ratio of 0/1 also
// comes out as 0.
float DisplayAspect(const AVCodecParameters* parameters) {
  const AVRational sar = parameters->sample_aspect_ratio;
  if (sar.den == 0 || parameters->height == 0) return 0.0f;
  return static_cast<float>(static_cast<double>(parameters->width) * sar.num / sar.den /
                            parameters->height);
}

int64_t KnownOrMinusOne(int64_t value) { return value == AV_NOPTS_VALUE ? -1 : value; }

}  // namespace

TCustomAVProbe::TCustomAVProbe() = default;

// Inside a destructor virtual calls stay in this class, so this runs the base CloseFile and base
// RefreshStreamInfo. A derived class has to release its own resources in its own destructor.
TCustomAVProbe::~TCustomAVProbe() { CloseFile(); }

void TCustomAVProbe::CheckLibraries() {
  static const struct {
    TLibrary Library;
    const char* Text;
  } required[] = {{avCodec, "LibAVCodec not loaded."},
                  {avFormat, "LibAVFormat not loaded."},
                  {avUtil, "LibAVUtil not loaded."},
                  {swScale, "LibSwScale not loaded."}};
  // Tested in table order, so the first missing library decides the text of the exception.
  for (const auto& entry : required)
    if (!TFFmpegLoader::Instance().Loaded(entry.Library)) throw AVProbeException(entry.Text);
}

bool TCustomAVProbe::LoadFile(const std::string& AFileName, const std::string& AFormatName) {
  // Checked before closing: when a library is missing, the exception leaves the current file as it
  // was.
  CheckLibraries();
  // From here on the previous file is gone, so each failure below leaves the probe with nothing
  // loaded.
  CloseFile();

  const AVInputFormat* format = nullptr;
  if (!AFormatName.empty()) {
    format = av_find_input_format(AFormatName.c_str());
    if (format == nullptr) {
      Report(llError, "Unknown input format: %s", AFormatName.c_str());
      return false;
    }
  }

  AVFormatContext* container = avformat_alloc_context();
  if (container == nullptr) {
    ReportMessage(llError, OpenErrorText(AVERROR(ENOMEM), AFileName));
    return false;
  }
  container->flags |= AVFMT_FLAG_NONBLOCK;
  // On failure the library frees the context and clears the pointer.
  const int opened = OpenInputFile(&container, NameToURL(AFileName), format, nullptr);
  if (opened < 0) {
    ReportMessage(llError, OpenErrorText(opened, AFileName));
    return false;
  }
  // Ownership is taken only after a successful open, because a failed one has already freed the
  // context. Later failures must therefore go through CloseFile.
  FOwnedFile.reset(container);
  FFileHandle = container;

  int probed = 0;
  {
    // Probing streams can open codecs inside the library, hence the codec lock. The inner block
    // releases it before the result is handled.
    TCodecLockGuard guard(CodecLock());
    probed = avformat_find_stream_info(container, nullptr);
  }
  if (probed < 0) {
    Report(llError, "%s: could not find codec parameters", AFileName.c_str());
    CloseFile();
    return false;
  }
  RefreshStreamInfo();
  // Set last because CloseFile clears it; it is non-empty only while a file opened with a forced
  // format is loaded.
  FForceFormat = AFormatName;
  return true;
}

void TCustomAVProbe::SetFileHandle(AVFormatContext* AFileHandle) {
  CheckLibraries();
  CloseFile();
  // CloseFile has emptied FOwnedFile and nothing fills it here, which is what keeps the attached
  // container from being freed by this probe.
  FFileHandle = AFileHandle;
  RefreshStreamInfo();
}

void TCustomAVProbe::CloseFile() {
  FForceFormat.clear();
  FOwnedFile.reset();
  // The handle must be null before the refresh, which would otherwise read the container just
  // freed. With null, the refresh resets every cached value to -1.
  FFileHandle = nullptr;
  RefreshStreamInfo();
}

void TCustomAVProbe::RefreshStreamInfo() {
  FFileSize = -1;
  // -1 means no container, while 0 means a container without such streams.
  FStreamCount = FProgramCount = -1;
  FAudioStreamCount = FVideoStreamCount = FSubtitleStreamCount = -1;
  FFirstAudioStreamIndex = FFirstVideoStreamIndex = FFirstSubtitleStreamIndex = -1;
  if (FFileHandle == nullptr) return;

  FFileSize = ContainerFileSize();
  FStreamCount = static_cast<int32_t>(FFileHandle->nb_streams);
  FProgramCount = static_cast<int32_t>(FFileHandle->nb_programs);
  FAudioStreamCount = FVideoStreamCount = FSubtitleStreamCount = 0;
  const auto count = [](int32_t& counter, int32_t& first, int index) {
    // The old count is compared, so only the first stream of a kind stores its index.
    if (counter++ == 0) first = index;
  };
  for (int index = 0; index < FStreamCount; ++index) {
    switch (FFileHandle->streams[index]->codecpar->codec_type) {
      case AVMEDIA_TYPE_VIDEO: count(FVideoStreamCount, FFirstVideoStreamIndex, index); break;
      case AVMEDIA_TYPE_AUDIO: count(FAudioStreamCount, FFirstAudioStreamIndex, index); break;
      case AVMEDIA_TYPE_SUBTITLE: count(FSubtitleStreamCount, FFirstSubtitleStreamIndex, index); break;
      // Other kinds, such as data or attachments, count only in FStreamCount, so the three kinds
      // may add up to less than the total.
      default: break;
    }
  }
}

int64_t TCustomAVProbe::ContainerFileSize() const {
  // A container may have no I/O context of its own, and avio_size gives a negative error code when
  // the size can't be told.
  const int64_t own = FFileHandle->pb != nullptr ? avio_size(FFileHandle->pb) : -1;
  if (own > 0) return own;
  const std::string name = GetFileName();
  std::error_code error;
  // Reached when the I/O context gave no positive size. The error_code overload keeps a failed
  // lookup, as with a network address, from throwing.
  if (!name.empty() && std::filesystem::exists(name, error)) return GetFileSize(name);
  // A size of 0 is passed on as 0, while error codes are folded into -1.
  return own >= 0 ? own : -1;
}

TFileStreamInfo TCustomAVProbe::GetFileStreamInfo() {
  TFileStreamInfo info;
  if (FFileHandle == nullptr) {
    Report(llWarning, "file not loaded.");
    return info;
  }
  const AVDictionary* metadata = FFileHandle->metadata;
  info.StartTime = KnownOrMinusOne(FFileHandle->start_time);
  info.Duration = IsPlausibleDuration(FFileHandle->duration) ? FFileHandle->duration : -1;
  info.BitRate = ClampToInt32(FFileHandle->bit_rate);
  info.TimeStamp = ContainerTimeStamp(FFileHandle);
  info.Year = ContainerYear(FFileHandle);
  info.Track = ContainerTrack(FFileHandle);
  info.Title = GetMetadataValue(metadata, "title", "");
  info.Author = GetMetadataValue(metadata, "author", "");
  info.Copyright = GetMetadataValue(metadata, "copyright", "");
  info.Comment = GetMetadataValue(metadata, "comment", "");
  info.Album = GetMetadataValue(metadata, "album", "");
  info.Genre = GetMetadataValue(metadata, "genre", "");
  return info;
}

// Only a negative index selects the first stream of the kind; an explicit index of the wrong kind
// is refused rather than replaced. With one audio stream at index 1, asking for audio gives 1 for
// -1, and -1 for 0.
int TCustomAVProbe::ResolveStream(int AStreamIndex, AVMediaType kind) {
  if (FFileHandle == nullptr) {
    Report(llWarning, "file not loaded.");
    return -1;
  }
  if (AStreamIndex < 0) {
    const int first = kind == AVMEDIA_TYPE_AUDIO   ? FFirstAudioStreamIndex
                      : kind == AVMEDIA_TYPE_VIDEO ? FFirstVideoStreamIndex
                                                   : FFirstSubtitleStreamIndex;
    if (first < 0) Report(llError, "no %s stream.", KindName(kind));
    return first;
  }
  // Measured against the count cached by RefreshStreamInfo, so streams the container gains later
  // are refused until the next refresh.
  if (AStreamIndex >= FStreamCount) {
    Report(llError, "stream index #%d is invalid.", AStreamIndex);
    return -1;
  }
  if (FFileHandle->streams[AStreamIndex]->codecpar->codec_type != kind) {
    Report(llError, "stream #%d is not %s stream.", AStreamIndex, KindName(kind));
    return -1;
  }
  return AStreamIndex;
}

TAudioStreamInfo TCustomAVProbe::GetAudioStreamInfo(int AStreamIndex) {
  TAudioStreamInfo info;
  const int index = ResolveStream(AStreamIndex, AVMEDIA_TYPE_AUDIO);
  // The caller gets the record with its default values; the reason is already in FLastErrMsg.
  if (index < 0) return info;
  // Not const, since FillTimes may repair the time base in the stream itself.
  AVStream* stream = FFileHandle->streams[index];
  const AVCodecParameters* parameters = stream->codecpar;
  FillCommon(info, stream);
  FillTimes(info, stream);
  info.BitRate = ClampToInt32(parameters->bit_rate);
  info.Channels = parameters->ch_layout.nb_channels;
  info.SampleRate = parameters->sample_rate;
  // The library keeps one integer for both kinds: a sample format for audio, a pixel format for
  // video. The cast is valid because ResolveStream has confirmed the kind.
  info.SampleFormat = static_cast<AVSampleFormat>(parameters->format);
  return info;
}

TVideoStreamInfo TCustomAVProbe::GetVideoStreamInfo(int AStreamIndex) {
  TVideoStreamInfo info;
  const int index = ResolveStream(AStreamIndex, AVMEDIA_TYPE_VIDEO);
  if (index < 0) return info;
  AVStream* stream = FFileHandle->streams[index];
  const AVCodecParameters* parameters = stream->codecpar;
  FillCommon(info, stream);
  FillTimes(info, stream);
  info.BitRate = ClampToInt32(parameters->bit_rate);
  info.Height = parameters->height;
  info.Width = parameters->width;
  info.AspectRatio = DisplayAspect(parameters);
  info.PixFmt = static_cast<AVPixelFormat>(parameters->format);
  // This is the library's base rate guess, not the average, so material with a variable frame rate
  // can show a higher figure.
  info.FrameRate = stream->r_frame_rate;
  return info;
}

TSubtitleStreamInfo TCustomAVProbe::GetSubtitleStreamInfo(int AStreamIndex) {
  TSubtitleStreamInfo info;
  const int index = ResolveStream(AStreamIndex, AVMEDIA_TYPE_SUBTITLE);
  if (index < 0) return info;
  // Only language and codec name are filled for subtitles; no times are read, so the time base is
  // left alone.
  FillCommon(info, FFileHandle->streams[index]);
  return info;
}

// Unlike ResolveStream, a negative index is an error here. A valid stream of another kind is a
// plain false without a message, so FLastErrMsg keeps its earlier text.
bool TCustomAVProbe::IsStreamOfKind(int AStreamIndex, AVMediaType kind) {
  if (FFileHandle == nullptr) {
    Report(llWarning, "file not loaded.");
    return false;
  }
  if (AStreamIndex < 0 || AStreamIndex >= FStreamCount) {
    Report(llError, "stream index #%d is invalid.", AStreamIndex);
    return false;
  }
  return FFileHandle->streams[AStreamIndex]->codecpar->codec_type == kind;
}

bool TCustomAVProbe::IsAudioStream(int AStreamIndex) {
  return IsStreamOfKind(AStreamIndex, AVMEDIA_TYPE_AUDIO);
}

bool TCustomAVProbe::IsVideoStream(int AStreamIndex) {
  return IsStreamOfKind(AStreamIndex, AVMEDIA_TYPE_VIDEO);
}

bool TCustomAVProbe::IsSubtitleStream(int AStreamIndex) {
  return IsStreamOfKind(AStreamIndex, AVMEDIA_TYPE_SUBTITLE);
}

std::string TCustomAVProbe::GetFileInfoText() {
  if (FFileHandle == nullptr) {
    Report(llWarning, "file not loaded.");
    return {};
  }
  std::string text;
  for (const std::string& line : FileInfoLines(FFileHandle, FFileSize)) {
    // The line feed goes before a line once there is text, so none is added ahead of the first.
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

std::string TCustomAVProbe::GetFileName() const {
  if (FFileHandle == nullptr || FFileHandle->url == nullptr) return {};
  return URLToName(FFileHandle->url);
}

std::string TCustomAVProbe::GetFormatName() const {
  if (FFileHandle == nullptr || FFileHandle->iformat == nullptr) return {};
  return FFileHandle->iformat->name;
}

std::string TCustomAVProbe::GetFormatLongName() const {
  // The long name is optional in an input format, so it needs its own null check.
  if (FFileHandle == nullptr || FFileHandle->iformat == nullptr ||
      FFileHandle->iformat->long_name == nullptr)
    return {};
  return FFileHandle->iformat->long_name;
}

bool TCustomAVProbe::LoadAVLib(const std::string& APath) {
  TFFmpegLoader& loader = TFFmpegLoader::Instance();
  // The path must be set before Load, which does the searching.
  loader.SetLibraryPath(APath);
  if (loader.Load(ProbeLibraries)) return true;
  FLastErrMsg = loader.LastErrMsg();
  return false;
}

bool TCustomAVProbe::AVLibLoaded() const { return TFFmpegLoader::Instance().Loaded(ProbeLibraries); }

void TCustomAVProbe::UnloadAVLib() { TFFmpegLoader::Instance().Unload(ProbeLibraries); }

// Takes finished text, so a percent sign in a file name isn't read as a format directive. Report
// formats first and then ends here.
void TCustomAVProbe::ReportMessage(TLogLevel ALogLevel, const std::string& AText) {
  TFFLogger::Instance().Log(this, ALogLevel, AText);
  FLastErrMsg = AText;
}

void TCustomAVProbe::Report(TLogLevel level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = FormatTextV(format, args);
  va_end(args);
  ReportMessage(level, text);
}

}  // namespace vexmora
