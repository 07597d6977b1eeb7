#pragma once

#include "player/display.h"
#include "player/shown_picture.h"

namespace vexmora::player {

struct TVideoState;

// The refresh event (with the data lock held): takes the picture waiting in
// the slot when its time has come (at once while paused) and prepares it for
// the display, or the waveform of a file without video, and schedules the
// next refresh by the picture's target delay.
void VideoRefresh(TVideoState& is, TShownPicture& shown, TDrawWork& work);

}  // namespace vexmora::player
