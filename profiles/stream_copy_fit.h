#pragma once

// Whether a profile that keeps streams as they are (stream copy) can take an
// input: the container must hold the input's codecs so that players play
// them, and nothing may ask for decoded pictures or sound. A refusal names a
// profile of the table that takes the file.

#include "medialib/ffmpeg.h"

#include <string>

#include "component/option_records.h"
#include "profiles/profile_lists.h"

namespace vexmora {

// The codecs of an input's first video and first sound stream
// (AV_CODEC_ID_NONE: no such stream).
struct TInputCodecs {
  AVCodecID Video = AV_CODEC_ID_NONE;
  AVCodecID Audio = AV_CODEC_ID_NONE;
};

// The first video and sound stream's codecs of an opened input, as the
// engine maps them.
TInputCodecs InputCodecsOf(const AVFormatContext* input);

// Whether `container` (a muxer name, e.g. "mp4", "matroska", "ipod") keeps a
// stream of `codec` unchanged in a form players play.
bool ContainerKeeps(const std::string& container, AVCodecID codec);

// A short name of a codec for messages ("VP6", "Sorenson Spark (FLV1)").
std::string CodecTitle(AVCodecID codec);

// Why composed options that copy a stream cannot be made from an input with
// `codecs`, without a way out; empty when they can (or copy nothing).
std::string StreamCopyProblem(const TOutputOptions& out, const TInputCodecs& codecs);

// StreamCopyProblem followed by the profile of `profiles` that takes the
// file: one that keeps what this one keeps and whose container holds it, or
// else one of the same output type that converts it.
std::string StreamCopyRefusal(const TOutputOptions& out, const TInputCodecs& codecs, const TProfileTable& profiles);

}  // namespace vexmora
