#pragma once

#include <cstdint>

#include <SDL.h>

namespace vexmora::player {

struct TVideoState;

// SDL's audio callback: fills the device buffer with decoded, converted and
// (when audio is not the master) synchronised samples at the player's volume.
void SDLCALL AudioCallback(void* opaque, Uint8* stream, int len);

// Decodes the next piece of audio into `is.audio_buf` as signed 16-bit
// samples with the device's channels; returns its size in bytes, or -1 when
// nothing can be decoded now (paused, aborted, or no packet waiting).
int AudioDecodeFrame(TVideoState& is);

}  // namespace vexmora::player
