#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "medialib/ffmpeg.h"

namespace vexmora {

// The pieces of the multi-line description of an open container.

// Whole seconds and the remaining µs in six digits: "12.000345", "-0.021333".
std::string StartTimeText(int64_t microseconds);

// "hh:mm:ss.mmm" (hours not wrapped); "N/A" when unknown or negative.
std::string InfoDurationText(int64_t microseconds);

// A rate as a stream line shows it: ", 29.97 fps", ", 25 tbr", ", 90k tbn".
std::string RateText(double value, const char* unit);

// ID3 frame names ("TIT2", "TP1", ...) in words; other keys as they are.
std::string ID3KeyName(const std::string& key);

// "<indent>Metadata:" and one line per tag; nothing when there is no tag
// besides "language".
std::vector<std::string> MetadataDump(const AVDictionary* metadata, const std::string& indent);

// The line of one stream followed by its metadata dump.
std::vector<std::string> StreamLines(const AVFormatContext* container, int index);

// Every line of the description; `fileSize` is in bytes, -1 unknown.
std::vector<std::string> FileInfoLines(const AVFormatContext* container, int64_t fileSize);

}  // namespace vexmora
