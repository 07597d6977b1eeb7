#pragma once

#include <cstdio>
#include <memory>
#include <vector>

#include "medialib/ffmpeg.h"
#include "medialib/loader.h"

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
// An input container opened by the library alone (avformat_open_input).
struct TFormatInputClose {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
// A byte context with the buffer it was made with (avio_alloc_context).
struct TIOContextFree {
  void operator()(AVIOContext* io) const {
    if (io != nullptr) av_freep(&io->buffer);
    avio_context_free(&io);
  }
};
struct TCodecParametersFree {
  void operator()(AVCodecParameters* parameters) const { avcodec_parameters_free(&parameters); }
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

using TFormatInputPtr = std::unique_ptr<AVFormatContext, TFormatInputClose>;
using TIOContextPtr = std::unique_ptr<AVIOContext, TIOContextFree>;
using TCodecParametersPtr = std::unique_ptr<AVCodecParameters, TCodecParametersFree>;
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

// A dictionary handed to functions that take the address of its pointer
// (av_dict_set, avcodec_open2, avformat_open_input), which a unique_ptr
// cannot give.
class TDictionary {
 public:
  TDictionary() = default;
  ~TDictionary() { av_dict_free(&FDictionary); }
  TDictionary(TDictionary&& other) noexcept : FDictionary(other.FDictionary) { other.FDictionary = nullptr; }
  TDictionary& operator=(TDictionary&& other) noexcept {
    if (this != &other) {
      av_dict_free(&FDictionary);
      FDictionary = other.FDictionary;
      other.FDictionary = nullptr;
    }
    return *this;
  }
  TDictionary(const TDictionary&) = delete;
  TDictionary& operator=(const TDictionary&) = delete;

  AVDictionary* get() const { return FDictionary; }
  AVDictionary** Address() { return &FDictionary; }
  int Count() const { return av_dict_count(FDictionary); }

 private:
  AVDictionary* FDictionary = nullptr;
};

// A decoded subtitle (a value the decoder fills, with rectangles and texts
// it allocates); they are freed with it.
class TSubtitle {
 public:
  TSubtitle() = default;
  ~TSubtitle() { avsubtitle_free(&FSubtitle); }
  TSubtitle(TSubtitle&& other) noexcept : FSubtitle(other.FSubtitle) { other.FSubtitle = AVSubtitle{}; }
  TSubtitle& operator=(TSubtitle&& other) noexcept {
    if (this != &other) {
      avsubtitle_free(&FSubtitle);
      FSubtitle = other.FSubtitle;
      other.FSubtitle = AVSubtitle{};
    }
    return *this;
  }
  TSubtitle(const TSubtitle&) = delete;
  TSubtitle& operator=(const TSubtitle&) = delete;

  AVSubtitle* get() { return &FSubtitle; }
  AVSubtitle& operator*() { return FSubtitle; }
  const AVSubtitle& operator*() const { return FSubtitle; }
  AVSubtitle* operator->() { return &FSubtitle; }
  const AVSubtitle* operator->() const { return &FSubtitle; }
  // Frees what it holds; it is empty afterwards.
  void reset() { avsubtitle_free(&FSubtitle); }

 private:
  AVSubtitle FSubtitle{};
};

// sws_getCachedContext on an owned scaler: the old one is kept when it fits,
// else freed and replaced; empty when no scaler can be had.
inline SwsContext* ReuseScaler(TSwsPtr& scaler, int sourceWidth, int sourceHeight, AVPixelFormat sourceFormat,
                               int width, int height, AVPixelFormat format, int flags) {
  scaler.reset(sws_getCachedContext(scaler.release(), sourceWidth, sourceHeight, sourceFormat, width, height, format,
                                    flags, nullptr, nullptr, nullptr));
  return scaler.get();
}

// The functions of `library` that the owners above call, for the loader to
// check before anything is made.
std::vector<const char*> OwnerReleaseFunctions(TLibrary library);

}  // namespace vexmora
