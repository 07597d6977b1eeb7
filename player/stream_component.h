#pragma once

namespace vexmora::player {

struct TVideoState;

// Opens the decoder of one stream and what plays it: the audio device, or the
// video or subtitle decoding thread. False (reported) when that fails.
bool StreamComponentOpen(TVideoState& is, int stream_index);
// Stops and closes what `StreamComponentOpen` started for the stream.
void StreamComponentClose(TVideoState& is, int stream_index);

// The channel count the audio device is asked for: at most two.
int WantedAudioChannels(int decoderChannels);

}  // namespace vexmora::player
