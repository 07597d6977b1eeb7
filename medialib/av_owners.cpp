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

}  // namespace vexmora
