#pragma once

#include <memory>

#include "medialib/ffmpeg.h"
#include "medialib/loader.h"

// Owners of the media library objects the player keeps.
namespace vexmora::player {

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

// Decoders are opened and closed under the process-wide codec lock.
struct TDecoderFree {
  void operator()(AVCodecContext* context) const {
    TCodecLockGuard guard(CodecLock());
    avcodec_free_context(&context);
  }
};

using TPacketPtr = std::unique_ptr<AVPacket, TPacketFree>;
using TFramePtr = std::unique_ptr<AVFrame, TFrameFree>;
using TSwsPtr = std::unique_ptr<SwsContext, TSwsFree>;
using TSwrPtr = std::unique_ptr<SwrContext, TSwrFree>;
using TDecoderPtr = std::unique_ptr<AVCodecContext, TDecoderFree>;

}  // namespace vexmora::player
