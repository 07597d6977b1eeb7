#include "profiles/stream_copy_fit.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>

#include "medialib/ffmpeg.h"
#include "platform/text_utils.h"
#include "profiles/output_composition.h"
#include "profiles/profile_options.h"

namespace vexmora {

namespace {

bool OneOf(AVCodecID codec, std::initializer_list<AVCodecID> codecs) {
  return std::find(codecs.begin(), codecs.end(), codec) != codecs.end();
}

bool Copies(const std::string& codec) { return codec == StreamCopyWord; }
bool CopiesVideo(const TOutputOptions& out) { return !out.DisableVideo && Copies(out.VideoCodec); }
bool CopiesAudio(const TOutputOptions& out) { return !out.DisableAudio && Copies(out.AudioCodec); }

// The muxer the output is written with.
std::string ContainerOf(const TOutputOptions& out) {
  if (!out.FileFormat.empty()) return LowerText(out.FileFormat);
  const AVOutputFormat* format = av_guess_format(nullptr, out.FinalFileName.c_str(), nullptr);
  return format != nullptr ? format->name : std::string();
}

// "MP4" for ".mp4", "M4A" for ".m4a".
std::string ContainerTitle(const TOutputOptions& out) {
  const std::string ext = out.FileExt.substr(std::min(out.FileExt.size(), out.FileExt.rfind('.') + 1));
  std::string title = ext;
  std::transform(title.begin(), title.end(), title.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return title;
}

bool AsksForDecodedPictures(const TOutputOptions& out) {
  return out.CustomHook || !out.VideoFilters.empty() || !out.FrameSize.empty() || out.CropTop > 0 ||
         out.CropBottom > 0 || out.CropLeft > 0 || out.CropRight > 0 || out.PadTop > 0 || out.PadBottom > 0 ||
         out.PadLeft > 0 || out.PadRight > 0;
}

struct TProblem {
  std::string Text;
  bool Codec = false;  // the container does not hold a codec of the input; another profile may
};

TProblem ProblemOf(const TOutputOptions& out, const TInputCodecs& codecs) {
  const bool video = CopiesVideo(out);
  const bool audio = CopiesAudio(out);
  if (video && AsksForDecodedPictures(out))
    return {"its pictures cannot be changed (text, picture, filters, size, crop or pad) while the video is kept as it is"};
  if (audio && out.AudioVolume >= 0 && out.AudioVolume != 256)
    return {"its volume cannot be changed while the sound is kept as it is"};
  if (audio && out.DisableVideo && codecs.Audio == AV_CODEC_ID_NONE) return {"it has no sound to keep"};
  const std::string container = ContainerOf(out);
  if (video && codecs.Video != AV_CODEC_ID_NONE && !ContainerKeeps(container, codecs.Video))
    return {ContainerTitle(out) + " cannot hold its " + CodecTitle(codecs.Video) + " video unchanged", true};
  if (audio && codecs.Audio != AV_CODEC_ID_NONE && !ContainerKeeps(container, codecs.Audio))
    return {ContainerTitle(out) + " cannot hold its " + CodecTitle(codecs.Audio) + " sound unchanged", true};
  return {};
}

struct TCandidate {
  std::string Group;
  std::string Title;
  TOutputOptions Out;
};

// Every profile of the table, composed for a file without settings of its own.
std::vector<TCandidate> Candidates(const TProfileTable& profiles) {
  std::vector<TCandidate> candidates;
  for (int32_t column = 0; column < profiles.ColumnCount(); ++column) {
    for (int32_t row = 0;; ++row) {
      const std::string& cell = profiles.Cell(column, row);
      if (cell.empty()) break;
      const TProfileCell parts = SplitProfileCell(cell);
      TOutFileSet entry = NewOutFileSet("input.flv", column, row);
      try {
        // No folder: the names are never used, only the codecs and the container.
        TComposedOutput composed = ComposeOutputOptions(entry, cell, {}, {std::string(), nullptr});
        candidates.push_back({parts.Section, ProfileTitle(parts.ProfileString), std::move(composed.Options)});
      } catch (const ProfileFormatError&) {
        // A damaged cell offers nothing.
      }
    }
  }
  return candidates;
}

std::string Named(const TCandidate& candidate, const char* what) {
  return "; choose \"" + candidate.Title + "\" (" + candidate.Group + "), which " + what;
}

}  // namespace

bool ContainerKeeps(const std::string& container, AVCodecID codec) {
  if (container == "mp4" || container == "mov")
    return OneOf(codec, {AV_CODEC_ID_H264, AV_CODEC_ID_HEVC, AV_CODEC_ID_MPEG4, AV_CODEC_ID_AAC, AV_CODEC_ID_MP3});
  if (container == "ipod") return OneOf(codec, {AV_CODEC_ID_H264, AV_CODEC_ID_MPEG4, AV_CODEC_ID_AAC});
  if (container == "mp3") return codec == AV_CODEC_ID_MP3;
  if (container == "adts") return codec == AV_CODEC_ID_AAC;
  if (container == "webm")
    return OneOf(codec, {AV_CODEC_ID_VP8, AV_CODEC_ID_VP9, AV_CODEC_ID_AV1, AV_CODEC_ID_VORBIS, AV_CODEC_ID_OPUS});
  // Matroska stores the other Flash codecs under their Windows tags; these
  // two have none, and the muxer refuses or mislabels them.
  if (container == "matroska") return !OneOf(codec, {AV_CODEC_ID_NELLYMOSER, AV_CODEC_ID_ADPCM_SWF});
  const AVOutputFormat* format = av_guess_format(container.c_str(), nullptr, nullptr);
  return format != nullptr && avformat_query_codec(format, codec, FF_COMPLIANCE_NORMAL) == 1;
}

TInputCodecs InputCodecsOf(const AVFormatContext* input) {
  TInputCodecs codecs;
  if (input == nullptr) return codecs;
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    const AVCodecParameters* stream = input->streams[i]->codecpar;
    if (stream->codec_type == AVMEDIA_TYPE_VIDEO && codecs.Video == AV_CODEC_ID_NONE) codecs.Video = stream->codec_id;
    if (stream->codec_type == AVMEDIA_TYPE_AUDIO && codecs.Audio == AV_CODEC_ID_NONE) codecs.Audio = stream->codec_id;
  }
  return codecs;
}

std::string CodecTitle(AVCodecID codec) {
  struct TTitle {
    AVCodecID Codec;
    const char* Title;
  };
  static const TTitle titles[] = {
      {AV_CODEC_ID_H264, "H.264"},          {AV_CODEC_ID_FLV1, "Sorenson Spark (FLV1)"},
      {AV_CODEC_ID_VP6F, "VP6"},            {AV_CODEC_ID_VP6A, "VP6 with alpha"},
      {AV_CODEC_ID_FLASHSV, "Screen Video"}, {AV_CODEC_ID_FLASHSV2, "Screen Video 2"},
      {AV_CODEC_ID_AAC, "AAC"},             {AV_CODEC_ID_MP3, "MP3"},
      {AV_CODEC_ID_NELLYMOSER, "Nellymoser"}, {AV_CODEC_ID_SPEEX, "Speex"},
      {AV_CODEC_ID_ADPCM_SWF, "Flash ADPCM"},
  };
  for (const TTitle& title : titles)
    if (title.Codec == codec) return title.Title;
  const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codec);
  return descriptor != nullptr && descriptor->long_name != nullptr ? descriptor->long_name : avcodec_get_name(codec);
}

std::string StreamCopyProblem(const TOutputOptions& out, const TInputCodecs& codecs) {
  return ProblemOf(out, codecs).Text;
}

std::string StreamCopyRefusal(const TOutputOptions& out, const TInputCodecs& codecs, const TProfileTable& profiles) {
  const TProblem problem = ProblemOf(out, codecs);
  if (!problem.Codec) return problem.Text;
  const std::vector<TCandidate> candidates = Candidates(profiles);
  // What this profile keeps of the input, another must keep too; one of the
  // same kind (sound only, or with the pictures) comes first.
  auto keeps = [&](const TCandidate& candidate, bool sameKind) {
    const TOutputOptions& other = candidate.Out;
    if (sameKind && other.DisableVideo != out.DisableVideo) return false;
    if (CopiesVideo(out) && codecs.Video != AV_CODEC_ID_NONE && !CopiesVideo(other)) return false;
    if (CopiesAudio(out) && codecs.Audio != AV_CODEC_ID_NONE && !CopiesAudio(other)) return false;
    return ProblemOf(other, codecs).Text.empty();
  };
  for (const bool sameKind : {true, false})
    for (const TCandidate& candidate : candidates)
      if (keeps(candidate, sameKind)) return problem.Text + Named(candidate, "keeps it");
  for (const TCandidate& candidate : candidates)
    if (candidate.Out.FileExt == out.FileExt && !CopiesVideo(candidate.Out) && !CopiesAudio(candidate.Out))
      return problem.Text + Named(candidate, "converts it");
  return problem.Text + "; a profile that converts it takes it";
}

}  // namespace vexmora
