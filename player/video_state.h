#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <SDL.h>

#include "medialib/rgb_convert.h"
#include "platform/audio_device.h"
#include "platform/bitmap.h"
#include "player/av_owners.h"
#include "player/event_loop_queue.h"
#include "player/packet_queue.h"
#include "player/player_options.h"
#include "player/player_types.h"
#include "platform/waits.h"
#include "platform/worker_thread.h"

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
  TSubtitle sub;
};

// What the caller needs to know about a stream of the open file; taken when
// the file is opened, so that the caller never reads the container the read
// thread is using.
struct TStreamFacts {
  AVMediaType Kind = AVMEDIA_TYPE_UNKNOWN;
  int SampleRate = 0;
  int Channels = 0;
  int Width = 0;
  int Height = 0;
};

// A stream switch asked for by the caller, served by the read thread.
struct TStreamSwitch {
  AVMediaType Kind = AVMEDIA_TYPE_UNKNOWN;
  int From = -1;
  int To = -1;
};

// Everything about one open file; made zeroed when the file is opened and
// freed when it is closed.
//
// Who touches what: the container `ic`, the stream components and the
// decoders belong to the read thread (which opens, switches and closes them
// with the owner's data lock held, so that the event loop never sees them
// half made). The caller's thread reads only the facts taken at opening, the
// atomics and what the locks below guard. The surface fields belong to the
// event loop.
struct TVideoState {
  explicit TVideoState(TPlayerHost& owner, const TPlayerOptions& settings);
  ~TVideoState();
  TVideoState(const TVideoState&) = delete;
  TVideoState& operator=(const TVideoState&) = delete;

  TWorkerThread parse_tid;
  TWorkerThread video_tid;
  const AVInputFormat* iformat = nullptr;
  // The caller's options as they were when the file was opened.
  const TPlayerOptions options;
  std::atomic<bool> no_background{true};
  std::atomic<bool> abort_request{false};
  // Written by the caller's thread only (pause, resume).
  std::atomic<bool> paused{false};
  bool last_paused = false;
  // Pictures are wanted although the file is paused (a step, a seek while
  // paused, opening paused): the video thread decodes until it has queued a
  // picture from after the last pending seek. `pause_lock` orders asking and
  // granting so that no request is lost.
  std::mutex pause_lock;
  std::atomic<bool> show_wanted{false};
  // A pending seek; `seek_lock` guards the request's fields. A request made
  // while one is pending replaces it (the newest target wins).
  std::mutex seek_lock;
  std::atomic<bool> seek_req{false};
  uint64_t seek_serial = 0;
  int seek_flags = 0;
  int64_t seek_pos = 0;
  int64_t seek_rel = 0;
  // The target is a distance from the reader's byte position.
  bool seek_from_current = false;
  // A pending stream switch and its end.
  std::mutex switch_lock;
  std::optional<TStreamSwitch> switch_req;
  TSignalEvent switch_done{true};
  TInputFormatPtr ic;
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
  TAudioDevice audio_dev;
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
  // The video stream's frame rate as guessed when it was opened.
  AVRational video_frame_rate{0, 1};
  TPacketQueue videoq;
  TDecoderPtr video_dec;
  double video_current_pts = 0;
  int64_t video_current_pts_time = 0;
  // When the current pause began (µs), for the clock corrections on resume.
  int64_t pause_start_time = 0;

  std::array<TVideoPicture, VideoPictureQueueSize> pictq;
  int pictq_size = 0;
  int pictq_rindex = 0;
  int pictq_windex = 0;
  std::mutex pictq_mutex;
  std::condition_variable pictq_cond;
  TSwsPtr img_convert_ctx;
  // Picture to bitmap for the display sink (event loop).
  TRGBConvertContext display_context;
  // The picture with the subtitle blended in, so that the overlay itself
  // stays as decoded (event loop).
  TFramePtr blend_frame;

  std::string filename;
  // The display surface (event loop): its settings, size, and the picture's
  // offset in it. `surface_stale` asks for it to be made again.
  TSurfaceSettings surface;
  int width = 0;
  int height = 0;
  int xleft = 0;
  int ytop = 0;
  bool surface_open = false;
  bool surface_stale = false;

  TPlayerHost& Owner;
  std::shared_ptr<TPlayerEventQueue> events;

  // 0 while opening, 1 opened, -1 failed, -2 failed and cleaned up.
  std::atomic<int> Opened{0};
  // Facts of the container, fixed once `Opened` is 1.
  int64_t StartTime = 0;
  int64_t Duration = -1;
  int64_t ContainerStartTime = AV_NOPTS_VALUE;
  int64_t ContainerDuration = AV_NOPTS_VALUE;
  int64_t BitRate = 0;
  std::vector<TStreamFacts> streams;
  std::atomic<int64_t> AudioDuration{-1};
  bool IsImage2 = false;
  bool IsDevice = false;
  std::atomic<bool> ErrorEOF{false};
  std::atomic<bool> Reading{false};
  std::atomic<bool> frame_seek_flag{false};
  std::atomic<bool> frame_flush_flag{false};
  // The last read ended with the end-of-file code (read thread only).
  bool eof = false;
  // The reader has reached the end of the file (cleared by a seek).
  std::atomic<bool> read_eof{false};
  // The end was reported; a seek lets it be reported again.
  std::atomic<bool> end_reported{false};
  // A picture has been shown: the video clock means something from now on.
  std::atomic<bool> picture_shown{false};
  // `PlayTime` with `rtLoop` asked for the seek back (event loop).
  bool looping_back = false;
};

}  // namespace vexmora::player
