#pragma once

#include <cstdio>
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
// Codec contexts that are never opened (option templates, contexts that only
// describe parameters) close without the lock.
struct TUnlockedCodecContextFree {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
// An input container opened with OpenInputFile, with its own byte input.
struct TInputFormatClose {
  void operator()(AVFormatContext* context) const;
};
// An output container (or an option template): its byte output, when still
// open, is closed unchecked. A run that finishes closes it itself and checks.
struct TOutputFormatFree {
  void operator()(AVFormatContext* context) const;
};
struct TFilterGraphFree {
  void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
};
struct TFilterInOutFree {
  void operator()(AVFilterInOut* inOut) const { avfilter_inout_free(&inOut); }
};
struct TBitstreamFilterFree {
  void operator()(AVBSFContext* context) const { av_bsf_free(&context); }
};
struct TAudioFifoFree {
  void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};
// Sample planes made by av_samples_alloc_array_and_samples: one buffer for the
// samples behind an array of plane pointers.
struct TSampleArrayFree {
  void operator()(uint8_t** planes) const {
    if (planes != nullptr) av_freep(&planes[0]);
    av_freep(&planes);
  }
};
// Memory from av_malloc.
struct TAVMemoryFree {
  void operator()(void* memory) const { av_free(memory); }
};
struct TFileClose {
  void operator()(FILE* file) const { std::fclose(file); }
};

using TPacketPtr = std::unique_ptr<AVPacket, TPacketFree>;
using TFramePtr = std::unique_ptr<AVFrame, TFrameFree>;
using TSwsPtr = std::unique_ptr<SwsContext, TSwsFree>;
using TSwrPtr = std::unique_ptr<SwrContext, TSwrFree>;
using TDictionaryPtr = std::unique_ptr<AVDictionary, TDictionaryFree>;
using TCodecContextPtr = std::unique_ptr<AVCodecContext, TCodecContextFree>;
using TUnlockedCodecContextPtr = std::unique_ptr<AVCodecContext, TUnlockedCodecContextFree>;
using TInputFormatPtr = std::unique_ptr<AVFormatContext, TInputFormatClose>;
using TOutputFormatPtr = std::unique_ptr<AVFormatContext, TOutputFormatFree>;
using TFilterGraphPtr = std::unique_ptr<AVFilterGraph, TFilterGraphFree>;
using TFilterInOutPtr = std::unique_ptr<AVFilterInOut, TFilterInOutFree>;
using TBitstreamFilterPtr = std::unique_ptr<AVBSFContext, TBitstreamFilterFree>;
using TAudioFifoPtr = std::unique_ptr<AVAudioFifo, TAudioFifoFree>;
using TSampleArrayPtr = std::unique_ptr<uint8_t*, TSampleArrayFree>;
template <typename T>
using TAVMemoryPtr = std::unique_ptr<T, TAVMemoryFree>;
using TFilePtr = std::unique_ptr<FILE, TFileClose>;

}  // namespace vexmora
