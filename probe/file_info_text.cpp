#include "probe/file_info_text.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "medialib/av_owners.h"
#include "medialib/durations.h"
#include "medialib/file_size_and_dates.h"
#include "medialib/stream_descriptions.h"
#include "medialib/unicode_io.h"
#include "probe/container_fields.h"
#include "platform/text_utils.h"

namespace vexmora {

namespace {

struct TID3Key {
  const char* Key;
  const char* Name;
};

constexpr TID3Key ID3Keys[] = {
    {"TALB", "album"},    {"TAL", "album"},      {"TCOM", "composer"},  {"TCON", "genre"},
    {"TCO", "genre"},     {"TCOP", "copyright"}, {"TDRL", "date"},      {"TENC", "encoder"},
    {"TEN", "encoder"},   {"TIT2", "title"},     {"TT2", "title"},      {"TLAN", "language"},
    {"TPE1", "artist"},   {"TP1", "artist"},     {"TPOS", "disc"},      {"TPUB", "publisher"},
    {"TRCK", "track"},    {"TRK", "track"},      {"TSOA", "albumsort"}, {"TSOP", "authorsort"},
    {"TSOT", "titlesort"}, {"TYER", "year"},
};

const AVDictionaryEntry* NextTag(const AVDictionary* metadata, const AVDictionaryEntry* previous) {
  return av_dict_get(metadata, "", previous, AV_DICT_IGNORE_SUFFIX);
}

// The library's one-line description of the stream's codec, decoder side.
std::string CodecLine(const AVStream* stream) {
  const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
  TUnlockedCodecContextPtr context(avcodec_alloc_context3(decoder));
  if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0) return {};
  char text[256] = {};
  avcodec_string(text, sizeof(text), context.get(), 0);
  return text;
}

bool RateIsSet(AVRational rate) { return rate.num != 0 && rate.den != 0; }

std::string AspectText(const AVStream* stream) {
  const AVRational sar = stream->sample_aspect_ratio;
  if (sar.num == 0 || av_cmp_q(sar, stream->codecpar->sample_aspect_ratio) == 0) return {};
  int displayNum = 0;
  int displayDen = 0;
  av_reduce(&displayNum, &displayDen, static_cast<int64_t>(stream->codecpar->width) * sar.num,
            static_cast<int64_t>(stream->codecpar->height) * sar.den, 1024 * 1024);
  return FormatText(", PAR %d:%d DAR %d:%d", sar.num, sar.den, displayNum, displayDen);
}

std::string VideoRatesText(const AVStream* stream) {
  std::string text;
  if (RateIsSet(stream->avg_frame_rate)) text += RateText(av_q2d(stream->avg_frame_rate), "fps");
  if (RateIsSet(stream->r_frame_rate)) text += RateText(av_q2d(stream->r_frame_rate), "tbr");
  if (RateIsSet(stream->time_base)) text += RateText(1 / av_q2d(stream->time_base), "tbn");
  return text;
}

std::string StreamLine(const AVFormatContext* container, int index) {
  const AVStream* stream = container->streams[index];
  std::string line = FormatText("Stream #%d", index);
  if ((container->iformat->flags & AVFMT_SHOW_IDS) != 0) line += FormatText("[0x%x]", stream->id);
  const std::string language = GetMetadataValue(stream->metadata, "language", "");
  if (!language.empty()) line += "(" + language + ")";
  int64_t divisor = av_gcd(stream->time_base.num, stream->time_base.den);
  if (divisor == 0) divisor = 1;
  line += FormatText(", %d/%d", static_cast<int>(stream->time_base.num / divisor),
                     static_cast<int>(stream->time_base.den / divisor));
  line += ": " + CodecLine(stream);
  line += AspectText(stream);
  if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) line += VideoRatesText(stream);
  if (stream->start_time != AV_NOPTS_VALUE)
    line += ", StartTime: " + StartTimeText(ToMicroseconds(stream->start_time, stream->time_base));
  line += ", Duration: " + InfoDurationText(ToMicroseconds(stream->duration, stream->time_base));
  return line;
}

// Demuxers now tag programs "service_provider" and "service_name"; the older
// keys are still looked at first.
std::string ProgramTag(const AVProgram* program, const char* key, const char* currentKey) {
  return GetMetadataValue(program->metadata, key, GetMetadataValue(program->metadata, currentKey, "N/A"));
}

std::string ProgramLine(const AVProgram* program) {
  const std::string provider = ProgramTag(program, "provider_name", "service_provider");
  const std::string name = ProgramTag(program, "name", "service_name");
  return FormatText("Program %d %s@%s", program->id, provider.c_str(), name.c_str());
}

void Append(std::vector<std::string>& lines, const std::vector<std::string>& more) {
  lines.insert(lines.end(), more.begin(), more.end());
}

std::vector<std::string> HeaderLines(const AVFormatContext* container, int64_t fileSize) {
  std::vector<std::string> lines;
  lines.push_back("File Name: " + URLToName(container->url != nullptr ? container->url : ""));
  lines.push_back(FormatText("Format Name: %s", container->iformat->name));
  lines.push_back(FormatText("Format Long Name: %s",
                             container->iformat->long_name != nullptr ? container->iformat->long_name : ""));
  lines.push_back("File Size: " + (fileSize >= 0 ? SizeToText(fileSize) : std::string("N/A")));
  lines.push_back("Duration: " + InfoDurationText(container->duration));
  if (container->start_time != AV_NOPTS_VALUE && container->start_time >= 0)
    lines.push_back("StartTime: " + StartTimeText(container->start_time));
  lines.push_back(container->bit_rate < 1
                      ? std::string("Bit Rate: N/A")
                      : FormatText("Bit Rate: %lld kb/s", static_cast<long long>(container->bit_rate / 1000)));
  const int64_t timeStamp = ContainerTimeStamp(container);
  if (timeStamp > 0)
    lines.push_back("Time Stamp: " + DateTimeToText(FileTimeToDateTime(timeStamp), "yyyy-mm-dd hh:nn:ss"));
  return lines;
}

}  // namespace

std::string StartTimeText(int64_t microseconds) {
  // The sign goes in front: splitting -0.25 s into 0 and -250000 would read "0.-250000".
  const char* sign = microseconds < 0 ? "-" : "";
  const long long magnitude = std::llabs(static_cast<long long>(microseconds));
  return FormatText("%s%lld.%.6lld", sign, magnitude / AV_TIME_BASE, magnitude % AV_TIME_BASE);
}

std::string InfoDurationText(int64_t microseconds) {
  if (microseconds == AV_NOPTS_VALUE || microseconds < 0) return "N/A";
  return DurationToText(microseconds);
}

std::string RateText(double value, const char* unit) {
  const long long hundredths = std::llround(value * 100);
  if (hundredths % 100 != 0) return FormatText(", %3.2f %s", value, unit);
  if (hundredths % 100000 != 0) return FormatText(", %1.0f %s", value, unit);
  return FormatText(", %1.0fk %s", value / 1000, unit);
}

std::string ID3KeyName(const std::string& key) {
  for (const TID3Key& entry : ID3Keys)
    if (key == entry.Key) return entry.Name;
  return key;
}

std::vector<std::string> MetadataDump(const AVDictionary* metadata, const std::string& indent) {
  std::vector<std::string> lines;
  const int count = av_dict_count(metadata);
  if (count == 0 || (count == 1 && av_dict_get(metadata, "language", nullptr, 0) != nullptr))
    return lines;
  lines.push_back(indent + "Metadata:");
  for (const AVDictionaryEntry* tag = NextTag(metadata, nullptr); tag != nullptr;
       tag = NextTag(metadata, tag)) {
    if (std::strcmp(tag->key, "language") == 0) continue;
    lines.push_back(FormatText("%s  %-16s: %s", indent.c_str(), ID3KeyName(tag->key).c_str(), tag->value));
  }
  return lines;
}

std::vector<std::string> StreamLines(const AVFormatContext* container, int index) {
  std::vector<std::string> lines{StreamLine(container, index)};
  Append(lines, MetadataDump(container->streams[index]->metadata, "  "));
  return lines;
}

std::vector<std::string> FileInfoLines(const AVFormatContext* container, int64_t fileSize) {
  std::vector<std::string> lines = HeaderLines(container, fileSize);
  Append(lines, MetadataDump(container->metadata, ""));
  std::vector<bool> shown(container->nb_streams, false);
  for (unsigned p = 0; p < container->nb_programs; ++p) {
    const AVProgram* program = container->programs[p];
    lines.push_back(ProgramLine(program));
    Append(lines, MetadataDump(program->metadata, "  "));
    for (unsigned s = 0; s < program->nb_stream_indexes; ++s) {
      const unsigned index = program->stream_index[s];
      if (index >= container->nb_streams) continue;
      Append(lines, StreamLines(container, static_cast<int>(index)));
      shown[index] = true;
    }
  }
  for (unsigned index = 0; index < container->nb_streams; ++index)
    if (!shown[index]) Append(lines, StreamLines(container, static_cast<int>(index)));
  return lines;
}

}  // namespace vexmora
