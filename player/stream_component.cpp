/*
 * Builds and takes down what plays one stream. Opening makes the decoder first, then the audio
 * device for sound, then fills in the shared state and starts the queue; the device callback or
 * decoding thread is let loose last, so it finds everything in place. Closing goes the other way:
 * the queue is aborted, the consumer stopped, and only then are decoder and stream pointers given
 * up. The clock lock guards the audio and video fields that other threads read.
 */
#include "player/stream_component.h"

#include <cmath>

#include "medialib/loader.h"
#include "player/audio_output.h"
#include "player/clocks.h"
#include "player/player_host.h"
#include "player/subtitles.h"
#include "player/video_decoder.h"
#include "player/video_state.h"

namespace vexmora::player {

namespace {

// Error recognition levels of the options (1 careful ... 4 very aggressive)
// as the decoder's flags.
int ErrorRecognitionFlags(int level) {
  // The levels add up: 2 gives careful and compliant, 3 adds aggressive, and 4 gives the same
  // flags as 3. Level 0 or less sets none.
  int flags = 0;
  if (level >= 1) flags |= AV_EF_CAREFUL;
  if (level >= 2) flags |= AV_EF_COMPLIANT;
  if (level >= 3) flags |= AV_EF_AGGRESSIVE;
  return flags;
}

// To be called before avcodec_open2, since decoders look at several of these values while being
// opened.
void ApplyDecodingOptions(AVCodecContext* decoder, const TPlayerOptions& options) {
  decoder->debug = options.debug;
  decoder->workaround_bugs = options.workaround_bugs;
  decoder->lowres = options.lowres;
  decoder->idct_algo = options.idct_algo;
  if (options.fast) decoder->flags2 |= AV_CODEC_FLAG2_FAST;
  decoder->skip_frame = options.skip_frame;
  decoder->skip_idct = options.skip_idct;
  decoder->skip_loop_filter = options.skip_loop_filter;
  decoder->err_recognition = ErrorRecognitionFlags(options.error_recognition);
  decoder->error_concealment = options.error_concealment;
}

TDecoderPtr OpenDecoder(TVideoState& is, AVStream* stream) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  TDecoderPtr decoder(avcodec_alloc_context3(codec));
  // A context can be allocated even for a null codec, so an unknown codec is caught here and
  // reported like a failed open.
  bool opened = decoder && codec != nullptr &&
                avcodec_parameters_to_context(decoder.get(), stream->codecpar) >= 0;
  if (opened) {
    // Gives the decoder the unit in which packet times are counted.
    decoder->pkt_timebase = stream->time_base;
    ApplyDecodingOptions(decoder.get(), is.options);
    // The same lock is held while the read thread probes the streams.
    TCodecLockGuard guard(CodecLock());
    opened = avcodec_open2(decoder.get(), codec, nullptr) >= 0;
  }
  if (!opened) {
    is.Owner.ReportError("avcodec_open() failed.");
    return nullptr;
  }
  return decoder;
}

bool OpenAudioDevice(TVideoState& is, const AVCodecContext* decoder) {
  SDL_AudioSpec wanted{};
  wanted.freq = decoder->sample_rate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = static_cast<Uint8>(WantedAudioChannels(decoder->ch_layout.nb_channels));
  wanted.silence = 0;
  wanted.samples = AudioDeviceSamples;
  wanted.callback = AudioCallback;
  wanted.userdata = &is;
  SDL_AudioSpec granted{};
  // No changes allowed: SDL converts to the device, so the buffer we fill
  // always has the format asked for.
  is.audio_dev.reset(SDL_OpenAudioDevice(nullptr, 0, &wanted, &granted, 0));
  if (!is.audio_dev) {
    is.Owner.ReportError(std::string("SDL_OpenAudio() failed: ") + SDL_GetError());
    return false;
  }
  std::lock_guard<std::mutex> guard(is.clock_lock);
  // Only the buffer size comes from what was granted. Rate and channels are those asked for, which
  // SDL keeps to when no changes are allowed.
  is.audio_hw_buf_size = static_cast<int>(granted.size);
  is.audio_channels = wanted.channels;
  is.audio_freq = wanted.freq;
  is.audio_src_fmt = AV_SAMPLE_FMT_S16;
  return true;
}

void StartAudio(TVideoState& is, int stream_index, AVStream* stream, TDecoderPtr decoder) {
  {
    std::lock_guard<std::mutex> guard(is.clock_lock);
    is.audio_st = stream;
    is.audio_dec = std::move(decoder);
    is.audio_buf_size = 0;
    is.audio_buf_index = 0;
    // Averaging over about 20 buffers.
    is.audio_diff_avg_coef = std::exp(std::log10(0.01) / 20);
    is.audio_diff_avg_count = 0;
    // The playing time of two device buffers in seconds. It divides by the rate that
    // OpenAudioDevice has stored, so the device must be opened first.
    is.audio_diff_threshold = 2.0 * AudioDeviceSamples / is.audio_freq;
  }
  is.audio_stream = stream_index;
  // Converted to microseconds: 1323000 ticks of 1/44100 s become 30000000. A stream without a
  // duration gets -1.
  is.AudioDuration = stream->duration != AV_NOPTS_VALUE
                         ? av_rescale_q(stream->duration, stream->time_base, AV_TIME_BASE_Q)
                         : -1;
  is.audio_frame.reset(av_frame_alloc());
  is.audioq.Start();
  // SDL opens a device paused, so the callback first runs after this line, when decoder, frame and
  // queue are ready.
  SDL_PauseAudioDevice(is.audio_dev.get(), 0);
}

bool StartVideo(TVideoState& is, int stream_index, AVStream* stream, TDecoderPtr decoder) {
  {
    std::lock_guard<std::mutex> guard(is.clock_lock);
    is.video_st = stream;
    is.video_dec = std::move(decoder);
    // Starts with the frame time of 25 pictures a second, and the timer starts from now.
    is.frame_last_delay = 0.04;
    is.frame_timer = NowSeconds();
    is.video_current_pts_time = NowMicroseconds();
  }
  is.video_frame_rate = av_guess_frame_rate(is.ic.get(), stream, nullptr);
  is.video_stream = stream_index;
  is.videoq.Start();
  // Started last because the thread uses the fields set above. It refers to the state itself,
  // which must live until the thread is joined in StreamComponentClose.
  return is.video_tid.Start([&is] { VideoThread(is); });
}

bool StartSubtitles(TVideoState& is, int stream_index, AVStream* stream, TDecoderPtr decoder) {
  is.subtitle_st = stream;
  is.subtitle_dec = std::move(decoder);
  is.subtitle_stream = stream_index;
  is.subtitleq.Start();
  // SubtitleThread reads the decoder, the stream and the queue without a lock, so all three must
  // be set before it starts.
  return is.subtitle_tid.Start([&is] { SubtitleThread(is); });
}

}  // namespace

// Mono stays mono, 6 channels become 2, and an unknown count of 0 is taken as stereo.
int WantedAudioChannels(int decoderChannels) {
  return decoderChannels <= 0 || decoderChannels > 2 ? 2 : decoderChannels;
}

bool StreamComponentOpen(TVideoState& is, int stream_index) {
  if (is.ic == nullptr || stream_index < 0 ||
      stream_index >= static_cast<int>(is.ic->nb_streams))
    return false;
  AVStream* stream = is.ic->streams[stream_index];
  TDecoderPtr decoder = OpenDecoder(is, stream);
  if (!decoder) return false;

  const AVMediaType kind = decoder->codec_type;
  // Done before the stream's discard setting is lifted, so that a failure here leaves it
  // discarded; the decoder is freed on return.
  if (kind == AVMEDIA_TYPE_AUDIO && !OpenAudioDevice(is, decoder.get())) return false;
  stream->discard = AVDISCARD_DEFAULT;
  switch (kind) {
    case AVMEDIA_TYPE_AUDIO:
      StartAudio(is, stream_index, stream, std::move(decoder));
      return true;
    case AVMEDIA_TYPE_VIDEO:
      return StartVideo(is, stream_index, stream, std::move(decoder));
    case AVMEDIA_TYPE_SUBTITLE:
      return StartSubtitles(is, stream_index, stream, std::move(decoder));
    default:
      stream->discard = AVDISCARD_ALL;
      return false;
  }
}

void StreamComponentClose(TVideoState& is, int stream_index) {
  if (is.ic == nullptr || stream_index < 0 ||
      stream_index >= static_cast<int>(is.ic->nb_streams))
    return;
  AVStream* stream = is.ic->streams[stream_index];
  switch (stream->codecpar->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
      // The order matters: the abort keeps the queue from holding up the callback, and closing the
      // device ends the callback, so that what it uses can then be freed.
      is.audioq.Abort();
      is.audio_dev.reset();
      is.reformat_ctx.reset();
      is.audioq.Flush();
      break;
    case AVMEDIA_TYPE_VIDEO:
      is.videoq.Abort();
      {
        // Notifying under the mutex means that a thread just about to wait cannot miss the
        // wake-up, which would leave Join waiting forever.
        std::lock_guard<std::mutex> guard(is.pictq_mutex);
        is.pictq_cond.notify_all();
      }
      is.video_tid.Join();
      is.videoq.Flush();
      break;
    case AVMEDIA_TYPE_SUBTITLE:
      is.subtitleq.Abort();
      // Tells DropEndedSubtitles to empty the whole subtitle queue, even when no subtitle stream
      // is open any more.
      is.subtitle_stream_changed = true;
      {
        std::lock_guard<std::mutex> guard(is.subpq_mutex);
        is.subpq_cond.notify_all();
      }
      is.subtitle_tid.Join();
      is.subtitleq.Flush();
      break;
    default:
      break;
  }

  stream->discard = AVDISCARD_ALL;
  switch (stream->codecpar->codec_type) {
    case AVMEDIA_TYPE_AUDIO: {
      // Declared outside the locked block, so the decoder is freed after the clock lock is
      // released, while pointer and decoder vanish together for other threads.
      TDecoderPtr decoder;
      {
        std::lock_guard<std::mutex> guard(is.clock_lock);
        decoder = std::move(is.audio_dec);
        is.audio_st = nullptr;
      }
      is.audio_stream = -1;
      is.audio_pkt.reset();
      is.audio_pkt_temp = false;
      is.AudioDuration = -1;
      break;
    }
    case AVMEDIA_TYPE_VIDEO: {
      TDecoderPtr decoder;
      {
        std::lock_guard<std::mutex> guard(is.clock_lock);
        decoder = std::move(is.video_dec);
        is.video_st = nullptr;
      }
      is.video_stream = -1;
      break;
    }
    case AVMEDIA_TYPE_SUBTITLE:
      is.subtitle_dec.reset();
      is.subtitle_st = nullptr;
      is.subtitle_stream = -1;
      break;
    default:
      break;
  }
}

}  // namespace vexmora::player
