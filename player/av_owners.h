#pragma once

#include "medialib/av_owners.h"

// The player's owners of media library objects are the program's own.
namespace vexmora::player {

using vexmora::TFramePtr;
using vexmora::TInputFormatPtr;
using vexmora::TPacketPtr;
using vexmora::TSwrPtr;
using vexmora::TSwsPtr;
using vexmora::TSubtitle;
using TDecoderPtr = vexmora::TCodecContextPtr;

}  // namespace vexmora::player
