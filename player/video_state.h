#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <SDL.h>

#include "medialib/rgb_convert.h"
#include "platform/bitmap.h"
#include "player/av_owners.h"
#include "player/event_loop_queue.h"
#include "player/packet_queue.h"
#include "player/player_types.h"
#include "player/sync_primitives.h"

namespace vexmora::player {

class TPlayerHost;

inline constexpr int VideoPictureQueueSize = 1;
inline constexpr int SubPictureQueueSize = 4;
inline constexpr int SampleArraySize = 131072;
inline constexpr int AudioBufferSize = 288000;
// Samples per channel in one buffer of the audio device.
inline constexpr int AudioDeviceSamples = 1024;

// The one picture slot between the video thread and the display.
struct TVideoPicture {
  double pts = 0;
  // The overlay: a YUV 4:2:0 picture made by the event loop.
  TFramePtr bmp;
  // Guards the overlay's pixels (the video thread writes, display and
  // `CurrentFrame` read).
  TServedMutex bmp_lock;
  int width = 0;
  int height = 0;
  bool allocated = false;
  bool after_seek = false;
  // The size the video thread asked the event loop for.
  int wanted_width = 0;
  int wanted_height = 0;
};

// A decoded bitmap subtitle with its time (seconds); palettes hold YUVA.
struct TSubPicture {
  double pts = 0;
  AVSubtitle sub{};
};

// Everything about one open file; made zeroed when the file is opened and
// freed when it is closed.
struct TVideoState {
  explicit TVideoState(TPlayerHost& owner);
  ~TVideoState();
  TVideoState(const TVideoState&) = delete;
  TVideoState& operator=(const TVideoState&) = delete;

  TWorkerThread parse_tid;
  TWorkerThread video_tid;
  const AVInputFormat* iformat = nullptr;
  std::atomic<bool> no_background{true};
  std::atomic<bool> abort_request{false};
  std::atomic<bool> paused{false};
  bool last_paused = false;
  // A pending seek; `seek_lock` guards the request's fields.
  std::mutex seek_lock;
  std::atomic<bool> seek_req{false};
  int seek_flags = 0;
  int64_t seek_pos = 0;
  int64_t seek_rel = 0;
  AVFormatContext* ic = nullptr;
  int dtg_active_format = 0;

  std::atomic<int> audio_stream{-1};
  Tav_sync_type av_sync_type = AV_SYNC_AUDIO_MASTER;

  // Clocks. `clock_lock` guards them and the audio buffer position, which the
  // audio callback, the event loop and callers all read or write.
  mutable std::mutex clock_lock;
  double external_clock = 0;
  int64_t external_clock_time = 0;
  double audio_clock = 0;
  double audio_diff_cum = 0;
  double audio_diff_avg_coef = 0;
  double audio_diff_threshold = 0;
  int audio_diff_avg_count = 0;
  AVStream* audio_st = nullptr;
  TPacketQueue audioq;
  int audio_hw_buf_size = 0;
  std::vector<uint8_t> audio_buf1;
  std::vector<uint8_t> audio_buf2;
  uint8_t* audio_buf = nullptr;
  unsigned audio_buf_size = 0;
  unsigned audio_buf_index = 0;
  // The packet being decoded; `audio_pkt_temp` is true while the decoder may
  // still give frames for it.
  TPacketPtr audio_pkt;
  bool audio_pkt_temp = false;
  TFramePtr audio_frame;
  // The decoder output the converter was made for.
  AVSampleFormat audio_src_fmt = AV_SAMPLE_FMT_S16;
  AVChannelLayout audio_src_layout{};
  int audio_src_freq = 0;
  TSwrPtr reformat_ctx;
  TDecoderPtr audio_dec;
  SDL_AudioDeviceID audio_dev = 0;
  int audio_channels = 0;
  int audio_freq = 0;

  std::atomic<bool> show_audio{false};
  // The last samples played, for the waveform; guarded by `sample_lock`.
  std::mutex sample_lock;
  std::vector<int16_t> sample_array;
  int sample_array_index = 0;
  int last_i_start = 0;
  // The surface the waveform is drawn on.
  TBitmap waveform;

  TWorkerThread subtitle_tid;
  std::atomic<int> subtitle_stream{-1};
  std::atomic<bool> subtitle_stream_changed{false};
  AVStream* subtitle_st = nullptr;
  TPacketQueue subtitleq;
  TDecoderPtr subtitle_dec;
  std::array<TSubPicture, SubPictureQueueSize> subpq{};
  int subpq_size = 0;
  int subpq_rindex = 0;
  int subpq_windex = 0;
  std::mutex subpq_mutex;
  std::condition_variable subpq_cond;

  double frame_timer = 0;
  double frame_last_pts = 0;
  double frame_last_delay = 0;
  double video_clock = 0;
  std::atomic<int> video_stream{-1};
  AVStream* video_st = nullptr;
  TPacketQueue videoq;
  TDecoderPtr video_dec;
  double video_current_pts = 0;
  int64_t video_current_pts_time = 0;
  // When the current pause began (µs), for the clock corrections on resume.
  int64_t pause_start_time = 0;
  // Opened paused: the video thread decodes one picture all the same.
  std::atomic<bool> first_picture{false};

  std::array<TVideoPicture, VideoPictureQueueSize> pictq;
  int pictq_size = 0;
  int pictq_rindex = 0;
  int pictq_windex = 0;
  std::mutex pictq_mutex;
  std::condition_variable pictq_cond;
  TSwsPtr img_convert_ctx;
  // Picture to bitmap for the display sink.
  TRGBConvertContext display_context;

  std::string filename;
  // The display surface and the picture's offset in it.
  int width = 0;
  int height = 0;
  int xleft = 0;
  int ytop = 0;
  bool surface_open = false;

  TPlayerHost& Owner;
  std::shared_ptr<TPlayerEventQueue> events;

  // 0 while opening, 1 opened, -1 failed, -2 failed and cleaned up.
  std::atomic<int> Opened{0};
  int64_t StartTime = 0;
  int64_t Duration = -1;
  std::atomic<int64_t> AudioDuration{-1};
  bool IsImage2 = false;
  bool IsDevice = false;
  std::atomic<bool> ErrorEOF{false};
  std::atomic<bool> Reading{false};
  std::atomic<bool> frame_seek_flag{false};
  std::atomic<bool> frame_flush_flag{false};
  // The last read ended with the end-of-file code (read thread only).
  bool eof = false;
};

}  // namespace vexmora::player
