#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "medialib/ffmpeg.h"
#include "player/event_loop_queue.h"
#include "player/player_options.h"
#include "player/video_state.h"

namespace vexmora::player {

class TPlayerHost;

// Starts opening a file for playing: makes the state and starts the read
// thread, which opens the file and its streams. Null when the thread could
// not be started (reported).
std::shared_ptr<TVideoState> StartStreamState(TPlayerHost& owner, const TPlayerOptions& options,
                                              const std::string& filename,
                                              const AVInputFormat* iformat, bool paused,
                                              std::shared_ptr<TPlayerEventQueue> events);
// Waits (serving the main thread meanwhile) until the read thread has opened
// the file or given up; true when it is open. After `timeout` the opening is
// aborted. When the file did not open, the read thread has finished its
// clean-up when this returns; the reason is in the owner's `LastErrMsg`.
bool WaitStreamOpened(TVideoState& is, std::chrono::milliseconds timeout);

// Ends every thread of the file and closes it.
void CloseStreamState(TVideoState& is);

// Pausing and resuming (the caller's thread), correcting the clocks. Pausing
// first lets a pending seek finish and, with video, a picture be decoded.
void PauseStream(TVideoState& is);
void ResumeStream(TVideoState& is);

// Asks the read thread for a seek; a request while one is pending replaces
// it. `pos` and `rel` are µs in container time, or bytes with
// AVSEEK_FLAG_BYTE; with `fromCurrent` `pos` is a distance from the reader's
// byte position. While paused, the picture at the new position is shown and
// playback stays paused.
void RequestSeek(TVideoState& is, int64_t pos, int64_t rel, int flags, bool fromCurrent = false);
// The same without showing a picture while paused (the player's own loops).
void StreamSeek(TVideoState& is, int64_t pos, int64_t rel, int flags, bool fromCurrent = false);

// While paused: asks the video thread for one more picture.
void RequestPicture(TVideoState& is);
// Video thread, after queueing a picture while paused: the request is granted
// when no seek is pending any more, so that the last picture of a burst of
// seeks is the one at the last target.
void GrantPicture(TVideoState& is);

}  // namespace vexmora::player
