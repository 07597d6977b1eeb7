#pragma once

namespace vexmora::player {

struct TVideoState;

// The refresh event: shows the queued picture (or the waveform), schedules
// the next refresh by the picture's target delay, then reports the position.
void VideoRefresh(TVideoState& is);

// Shows a picture waiting in the slot at once; false when none waits.
bool ShowQueuedPicture(TVideoState& is);

}  // namespace vexmora::player
