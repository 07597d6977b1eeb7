/*
 * Turns container metadata tags and time values into plain integers for the probe. Tag readers go
 * through LeadingNumber or the library's date parser, and a missing or unreadable tag ends as 0.
 */
#include "probe/container_fields.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "medialib/stream_descriptions.h"

extern "C" {
#include <libavutil/parseutils.h>
}

namespace vexmora {

namespace {

// The parser stops at the first non-digit, so "2021-05-03" gives 2021, and text without a leading
// number gives 0. Numbers too large for 32 bits end at the limit.
int32_t LeadingNumber(const std::string& text) {
  return ClampToInt32(std::strtoll(text.c_str(), nullptr, 10));
}

}  // namespace

int64_t ContainerTimeStamp(const AVFormatContext* container) {
  const std::string text = GetMetadataValue(container->metadata, "creation_time", "");
  int64_t microseconds = 0;
  if (text.empty() || av_parse_time(&microseconds, text.c_str(), 0) < 0) return 0;
  // The parser delivers µs, so 1500000 becomes 1 second.
  return microseconds / AV_TIME_BASE;
}

int32_t ContainerYear(const AVFormatContext* container) {
  std::string text = GetMetadataValue(container->metadata, "year", "");
  if (text.empty()) text = GetMetadataValue(container->metadata, "date", "");
  return LeadingNumber(text);
}

int32_t ContainerTrack(const AVFormatContext* container) {
  return LeadingNumber(GetMetadataValue(container->metadata, "track", ""));
}

int64_t ToMicroseconds(int64_t value, AVRational timeBase) {
  if (value == AV_NOPTS_VALUE) return AV_NOPTS_VALUE;
  return av_rescale_q(value, timeBase, AV_TIME_BASE_Q);
}

int32_t ClampToInt32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace vexmora
