#pragma once

#include "medialib/av_owners.h"

// The player's owners of media library objects are the program's own.
namespace vexmora::player {

using vexmora::TFramePtr;
using vexmora::TPacketPtr;
using vexmora::TSwrPtr;
using vexmora::TSwsPtr;
using TDecoderPtr = vexmora::TCodecContextPtr;

}  // namespace vexmora::player
