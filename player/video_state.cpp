/*
 * Allocates an open file's audio and waveform buffers up front and releases the channel layout, a
 * plain FFmpeg struct that cannot free itself.
 */
#include "player/video_state.h"

namespace vexmora::player {

TVideoState::TVideoState(TPlayerHost& owner, const TPlayerOptions& settings)
    : options(settings),
      audio_buf1(AudioBufferSize),
      audio_buf2(AudioBufferSize),
      sample_array(SampleArraySize),
      Owner(owner) {}

TVideoState::~TVideoState() {
  av_channel_layout_uninit(&audio_src_layout);
}

}  // namespace vexmora::player
