#pragma once

#include <memory>

#include "medialib/ffmpeg.h"

// Owners of media library objects, freed with the library's own functions.
namespace vexmora {

struct TPacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct TFrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct TSwsFree {
  void operator()(SwsContext* context) const { sws_freeContext(context); }
};
struct TSwrFree {
  void operator()(SwrContext* context) const { swr_free(&context); }
};
struct TDictionaryFree {
  void operator()(AVDictionary* dictionary) const { av_dict_free(&dictionary); }
};
// Codecs are closed under the process-wide codec lock; the two-pass
// statistics input is the owner's to free.
struct TCodecContextFree {
  void operator()(AVCodecContext* context) const;
};

using TPacketPtr = std::unique_ptr<AVPacket, TPacketFree>;
using TFramePtr = std::unique_ptr<AVFrame, TFrameFree>;
using TSwsPtr = std::unique_ptr<SwsContext, TSwsFree>;
using TSwrPtr = std::unique_ptr<SwrContext, TSwrFree>;
using TDictionaryPtr = std::unique_ptr<AVDictionary, TDictionaryFree>;
using TCodecContextPtr = std::unique_ptr<AVCodecContext, TCodecContextFree>;

}  // namespace vexmora
