#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "medialib/ffmpeg.h"
#include "player/event_loop_queue.h"
#include "player/video_state.h"

namespace vexmora::player {

class TPlayerHost;

// Opens a file for playing: starts the read thread and waits (serving the
// main thread meanwhile) until it has opened the file and its streams. Null
// when that failed; the reason is in the owner's `LastErrMsg`.
std::shared_ptr<TVideoState> OpenStreamState(TPlayerHost& owner, const std::string& filename,
                                             const AVInputFormat* iformat, bool paused,
                                             std::shared_ptr<TPlayerEventQueue> events);

// Ends every thread of the file and closes it.
void CloseStreamState(TVideoState& is);

// Pauses or resumes playback, correcting the clocks.
void ToggleStreamPause(TVideoState& is);

// Asks the read thread for a seek (ignored while another one is pending).
// `pos` and `rel` are µs in container time, or bytes with AVSEEK_FLAG_BYTE.
void StreamSeek(TVideoState& is, int64_t pos, int64_t rel, int flags);

}  // namespace vexmora::player
