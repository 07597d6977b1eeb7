#pragma once

#include <cstdint>
#include <string>

#include "medialib/ffmpeg.h"
#include "player/player_types.h"

namespace vexmora {

// The decoding and display options of the player. The caller's thread owns
// them; opening a file hands the playback threads a copy.
struct TPlayerOptions {
  int sws_flags = SWS_BICUBIC;
  const AVInputFormat* file_iformat = nullptr;
  std::string input_filename;
  int fs_screen_width = 0;
  int fs_screen_height = 0;
  int screen_width = 0;
  int screen_height = 0;
  // Device parameters for capture inputs.
  int frame_width = 0;
  int frame_height = 0;
  AVPixelFormat frame_pix_fmt = AV_PIX_FMT_NONE;
  bool audio_disable = false;
  bool video_disable = false;
  // The number of the stream to play among those of its kind; -1 none.
  int wanted_audio_stream = 0;
  int wanted_video_stream = 0;
  int wanted_subtitle_stream = -1;
  bool display_disable = false;
  Tav_sync_type av_sync_type = AV_SYNC_AUDIO_MASTER;
  // µs; AV_NOPTS_VALUE plays from the beginning.
  int64_t start_time = AV_NOPTS_VALUE;
  int debug = 0;
  int debug_mv = 0;
  // Frame stepping is on: set by `StepToNextFrame`, cleared by `Pause`,
  // `Resume` and `TogglePause` (the caller's thread only).
  bool step = false;
  int workaround_bugs = 1;
  bool fast = false;
  bool genpts = false;
  int lowres = 0;
  int idct_algo = FF_IDCT_AUTO;
  AVDiscard skip_frame = AVDISCARD_DEFAULT;
  AVDiscard skip_idct = AVDISCARD_DEFAULT;
  AVDiscard skip_loop_filter = AVDISCARD_DEFAULT;
  int error_recognition = 1;
  int error_concealment = 3;
  bool decoder_reorder_pts = false;
  bool is_full_screen = false;
};

}  // namespace vexmora
