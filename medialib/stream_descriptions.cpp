#include "medialib/stream_descriptions.h"

#include <cstdint>

#include "medialib/ffmpeg.h"
#include "platform/text_utils.h"

namespace vexmora {

namespace {

std::string TagDescription(uint32_t tag) {
  char chars[4];
  bool printable = true;
  for (int i = 0; i < 4; ++i) {
    chars[i] = static_cast<char>((tag >> (8 * i)) & 0xFF);
    printable = printable && chars[i] >= 32 && chars[i] <= 126;
  }
  if (printable)
    return FormatText("%c%c%c%c / 0x%04X", chars[0], chars[1], chars[2], chars[3], tag);
  return FormatText("0x%04x", tag);
}

std::string DescribeCodec(AVCodecID id, bool encoder, const char* contextName, uint32_t tag) {
  const AVCodec* codec = encoder ? avcodec_find_encoder(id) : avcodec_find_decoder(id);
  if (codec != nullptr) {
    const std::string longName = TrimText(codec->long_name != nullptr ? codec->long_name : "");
    return longName.empty() ? std::string(codec->name) : FormatText("%s(%s)", codec->name, longName.c_str());
  }
  if (id == AV_CODEC_ID_MPEG2TS) return "mpeg2ts";
  if (contextName != nullptr && *contextName != '\0') return TrimText(std::string(contextName).substr(0, 32));
  return TagDescription(tag);
}

}  // namespace

std::string MediaTypeName(int mediaType) {
  switch (mediaType) {
    case AVMEDIA_TYPE_VIDEO: return "Video";
    case AVMEDIA_TYPE_AUDIO: return "Audio";
    case AVMEDIA_TYPE_DATA: return "Data";
    case AVMEDIA_TYPE_SUBTITLE: return "Subtitle";
    case AVMEDIA_TYPE_ATTACHMENT: return "Attachment";
    default: return "Unknown";
  }
}

std::string GetMetadataValue(const AVDictionary* metadata, const std::string& key,
                             const std::string& defaultValue) {
  const AVDictionaryEntry* entry = av_dict_get(metadata, key.c_str(), nullptr, 0);
  return entry != nullptr && entry->value != nullptr ? std::string(entry->value) : defaultValue;
}

std::string CodecDescription(const AVCodecContext* context) {
  const bool encoder = context->codec != nullptr && av_codec_is_encoder(context->codec) != 0;
  const char* name = context->codec != nullptr ? context->codec->name : nullptr;
  return DescribeCodec(context->codec_id, encoder, name, context->codec_tag);
}

std::string CodecDescription(const AVCodecParameters* parameters) {
  return DescribeCodec(parameters->codec_id, false, nullptr, parameters->codec_tag);
}

}  // namespace vexmora
