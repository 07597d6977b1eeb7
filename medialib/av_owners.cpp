#include "medialib/av_owners.h"

#include "medialib/loader.h"

namespace vexmora {

void TCodecContextFree::operator()(AVCodecContext* context) const {
  TCodecLockGuard guard(CodecLock());
  if (context != nullptr) av_freep(&context->stats_in);
  avcodec_free_context(&context);
}

}  // namespace vexmora
