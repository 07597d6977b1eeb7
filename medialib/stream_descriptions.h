#pragma once

#include <string>

struct AVCodecContext;
struct AVCodecParameters;
struct AVDictionary;

namespace vexmora {

// Names of streams, codecs and tags for lists, logs and the file information.

// "Video", "Audio", "Data", "Subtitle", "Attachment" or "Unknown".
std::string MediaTypeName(int mediaType);

std::string GetMetadataValue(const AVDictionary* metadata, const std::string& key,
                             const std::string& defaultValue);

// A short name of the codec in use, for lists and logs.
std::string CodecDescription(const AVCodecContext* context);
std::string CodecDescription(const AVCodecParameters* parameters);

}  // namespace vexmora
