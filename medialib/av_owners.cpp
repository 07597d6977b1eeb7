#include "medialib/av_owners.h"

#include "medialib/loader.h"
#include "medialib/unicode_io.h"

namespace vexmora {

void TCodecContextFree::operator()(AVCodecContext* context) const {
  TCodecLockGuard guard(CodecLock());
  if (context != nullptr) av_freep(&context->stats_in);
  avcodec_free_context(&context);
}

void TInputFormatClose::operator()(AVFormatContext* context) const { CloseInputFile(&context); }

void TOutputFormatFree::operator()(AVFormatContext* context) const {
  if (context == nullptr) return;
  if (context->pb != nullptr) CloseOutputFile(context);
  avformat_free_context(context);
}

// The audio device's owner (platform/audio_device.h) lives with the player,
// which links SDL; its release function is checked with the others.
std::vector<const char*> OwnerReleaseFunctions(TLibrary library) {
  switch (library) {
    case avUtil: return {"av_free"};
    case swScale: return {"sws_freeContext"};
    case swResample: return {"swr_free"};
    case lbSDL: return {"SDL_CloseAudioDevice"};
    default: return {};
  }
}

}  // namespace vexmora
