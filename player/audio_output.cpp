/*
 * Feeds the sound device from the queue of audio packets. SDL calls AudioCallback, which hands out
 * what is left in audio_buf and calls AudioDecodeFrame for more when that is used up. Decoding
 * takes packets from audioq, drains the decoder frame by frame and leaves 16-bit samples in one of
 * two buffers. When another clock is master, the new piece is lengthened or shortened before it is
 * played. audio_clock marks the end of the decoded data, and it changes under clock_lock together
 * with the buffer's size and index, because the audio clock is worked out from all three.
 */
#include "player/audio_output.h"

#include <algorithm>
#include <cstring>

#include "player/clocks.h"
#include "player/player_host.h"
#include "player/video_state.h"

namespace vexmora::player {

namespace {

// Bytes of silence played when no audio could be decoded.
constexpr int SilenceBytes = 1024;

// One sample of all channels at 2 bytes each: stereo gives 4.
int FrameBytes(const TVideoState& is) { return 2 * is.audio_channels; }

// (Re)makes the converter when the decoder's output changed; false when no
// converter can be had.
bool PrepareConverter(TVideoState& is, const AVFrame* frame) {
  // A null converter counts as changed, so the first frame that needs converting makes one.
  const bool same = is.reformat_ctx && is.audio_src_fmt == frame->format &&
                    is.audio_src_freq == frame->sample_rate &&
                    av_channel_layout_compare(&is.audio_src_layout, &frame->ch_layout) == 0;
  if (same) return true;
  // The old converter goes first. If making the new one fails, none is left and the next frame
  // tries again.
  is.reformat_ctx.reset();
  AVChannelLayout deviceLayout{};
  av_channel_layout_default(&deviceLayout, is.audio_channels);
  SwrContext* made = nullptr;
  int result = swr_alloc_set_opts2(&made, &deviceLayout, AV_SAMPLE_FMT_S16, is.audio_freq,
                                   const_cast<AVChannelLayout*>(&frame->ch_layout),
                                   static_cast<AVSampleFormat>(frame->format),
                                   frame->sample_rate, 0, nullptr);
  av_channel_layout_uninit(&deviceLayout);
  // Ownership is taken before the result is looked at, so the failure path below frees the
  // converter too.
  TSwrPtr converter(made);
  if (result >= 0) result = swr_init(converter.get());
  if (result < 0) {
    const char* from = av_get_sample_fmt_name(static_cast<AVSampleFormat>(frame->format));
    is.Owner.Log(llError, std::string("Cannot convert ") + (from != nullptr ? from : "unknown") +
                              " sample format to " + av_get_sample_fmt_name(AV_SAMPLE_FMT_S16) +
                              " sample format");
    return false;
  }
  is.reformat_ctx = std::move(converter);
  // The source format is remembered only after success, as it must describe the converter that is
  // kept.
  is.audio_src_fmt = static_cast<AVSampleFormat>(frame->format);
  is.audio_src_freq = frame->sample_rate;
  av_channel_layout_uninit(&is.audio_src_layout);
  av_channel_layout_copy(&is.audio_src_layout, &frame->ch_layout);
  return true;
}

// AV_SAMPLE_FMT_S16 is the interleaved format, so data[0] holds the samples of all channels. The
// planar variant has another value and goes through the converter.
bool UsableDirectly(const TVideoState& is, const AVFrame* frame) {
  return frame->format == AV_SAMPLE_FMT_S16 && frame->sample_rate == is.audio_freq &&
         frame->ch_layout.nb_channels == is.audio_channels;
}

// Puts the frame's samples into one of the two buffers as the device wants
// them; returns the bytes written or -1.
int FrameToBuffer(TVideoState& is, const AVFrame* frame) {
  const int frameBytes = FrameBytes(is);
  if (UsableDirectly(is, frame)) {
    // The copy is limited to the size of the buffer.
    const int bytes = std::min(frame->nb_samples * frameBytes, AudioBufferSize);
    std::memcpy(is.audio_buf1.data(), frame->data[0], static_cast<size_t>(bytes));
    is.audio_buf = is.audio_buf1.data();
    return bytes;
  }
  if (!PrepareConverter(is, frame)) return -1;
  uint8_t* out[] = {is.audio_buf2.data()};
  // swr_convert counts in samples per channel, not bytes. Input that does not fit the output stays
  // in the converter for the next call.
  const int capacity = AudioBufferSize / frameBytes;
  const int samples = swr_convert(is.reformat_ctx.get(), out, capacity,
                                  const_cast<const uint8_t**>(frame->extended_data),
                                  frame->nb_samples);
  if (samples < 0) {
    is.Owner.Log(llError, "av_audio_convert() failed");
    return -1;
  }
  is.audio_buf = is.audio_buf2.data();
  return samples * frameBytes;
}

// Takes the next packet from the queue and hands it to the decoder; false
// when there is none to take now.
bool FeedDecoder(TVideoState& is) {
  // Called when the decoder has no more frames to give, so the previous packet can be let go.
  is.audio_pkt.reset();
  if (is.paused || is.audioq.abort_request()) return false;
  if (is.audioq.Get(is.audio_pkt, false) <= 0) return false;
  if (IsFlushPacket(is.audio_pkt.get())) {
    // A flush packet carries no data: it makes the decoder forget what came before. audio_pkt_temp
    // stays false, so AudioDecodeFrame comes straight back for the next packet.
    avcodec_flush_buffers(is.audio_dec.get());
    return true;
  }
  if (is.audio_pkt->pts != AV_NOPTS_VALUE) {
    std::lock_guard<std::mutex> guard(is.clock_lock);
    // A timestamp sets the clock anew: 96000 with a time base of 1/48000 gives 2.0 seconds.
    // Without one the clock runs on by the bytes decoded.
    is.audio_clock = av_q2d(is.audio_st->time_base) * static_cast<double>(is.audio_pkt->pts);
  }
  // A refused packet is logged and still returns true, so the caller moves on to the next one.
  // audio_pkt_temp is set only when there may be frames to receive.
  if (avcodec_send_packet(is.audio_dec.get(), is.audio_pkt.get()) < 0)
    is.Owner.Log(llInfo, "avcodec_decode_audio2() failed");
  else
    is.audio_pkt_temp = true;
  return true;
}

// Writes into a ring, with each channel's sample counted singly. With 10 places left and 25
// samples to store, 10 go to the end and the rest continue from index 0.
void UpdateSampleDisplay(TVideoState& is, const uint8_t* buffer, int size) {
  const auto* samples = reinterpret_cast<const int16_t*>(buffer);
  int count = size / 2;
  std::lock_guard<std::mutex> guard(is.sample_lock);
  while (count > 0) {
    const int len = std::min(SampleArraySize - is.sample_array_index, count);
    std::memcpy(is.sample_array.data() + is.sample_array_index, samples,
                static_cast<size_t>(len) * 2);
    samples += len;
    is.sample_array_index = (is.sample_array_index + len) % SampleArraySize;
    count -= len;
  }
}

// With the video or external clock as master, stretches or shrinks the
// buffer towards the master clock.
int SynchronizeAudio(TVideoState& is, int size) {
  // A video master without a video stream falls back to the audio clock, which leaves nothing to
  // correct.
  const bool audioIsSlave = (is.av_sync_type == AV_SYNC_VIDEO_MASTER && is.video_st != nullptr) ||
                            is.av_sync_type == AV_SYNC_EXTERNAL_CLOCK;
  if (!audioIsSlave) return size;
  double diff;
  {
    std::lock_guard<std::mutex> guard(is.clock_lock);
    // Both clocks are read under one lock, so the difference belongs to a single state of the
    // buffer.
    diff = AudioClockLocked(is) - MasterClockLocked(is);
  }
  TAudioSyncState state{is.audio_diff_cum, is.audio_diff_avg_coef, is.audio_diff_threshold,
                        is.audio_diff_avg_count};
  const int frameBytes = FrameBytes(is);
  int wanted = AudioSyncedSize(state, size, diff, frameBytes, is.audio_freq);
  is.audio_diff_cum = state.cum;
  is.audio_diff_avg_count = state.count;
  // The buffer is lengthened in place, so the wanted size must not exceed its capacity. A smaller
  // size just leaves the tail unplayed.
  wanted = std::min(wanted, AudioBufferSize);
  if (wanted > size && size >= frameBytes) {
    // Repeat the last sample to fill the gap.
    uint8_t* last = is.audio_buf + size - frameBytes;
    // With 4-byte stereo samples, going from 4096 to 4104 writes two copies, at 4096 and 4100.
    for (uint8_t* out = is.audio_buf + size; out + frameBytes <= is.audio_buf + wanted;
         out += frameBytes)
      std::memcpy(out, last, static_cast<size_t>(frameBytes));
  }
  return wanted;
}

}  // namespace

int AudioDecodeFrame(TVideoState& is) {
  for (;;) {
    // One packet can yield several frames. The flag stays set after a return, so the next call
    // goes on with the same packet.
    while (is.audio_pkt_temp) {
      const int result = avcodec_receive_frame(is.audio_dec.get(), is.audio_frame.get());
      if (result < 0) {
        // EAGAIN and EOF are the ordinary ends of a packet's frames and are not logged.
        if (result != AVERROR(EAGAIN) && result != AVERROR_EOF)
          is.Owner.Log(llInfo, "avcodec_decode_audio2() failed");
        is.audio_pkt_temp = false;
        break;
      }
      const int bytes = FrameToBuffer(is, is.audio_frame.get());
      av_frame_unref(is.audio_frame.get());
      // A frame that gave no samples or could not be converted is skipped.
      if (bytes <= 0) continue;
      {
        std::lock_guard<std::mutex> guard(is.clock_lock);
        // Moves the clock to the end of this piece: 4096 bytes of stereo at 48000 Hz add about
        // 0.021 seconds.
        is.audio_clock += static_cast<double>(bytes) / (FrameBytes(is) * is.audio_freq);
      }
      return bytes;
    }
    if (!FeedDecoder(is)) return -1;
  }
}

void SDLCALL AudioCallback(void* opaque, Uint8* stream, int len) {
  TVideoState& is = *static_cast<TVideoState*>(opaque);
  is.Owner.SetAudioCallbackTime(NowMicroseconds());
  const bool mute = is.Owner.Mute();
  const int volume = is.Owner.AudioVolume();
  while (len > 0) {
    if (is.audio_buf_index >= is.audio_buf_size) {
      int size = AudioDecodeFrame(is);
      if (size < 0) {
        // With nothing to decode, a short silence keeps the loop filling the device buffer, for
        // instance while paused.
        std::memset(is.audio_buf1.data(), 0, SilenceBytes);
        is.audio_buf = is.audio_buf1.data();
        size = SilenceBytes;
      } else {
        // The display gets the samples as decoded, before synchronisation changes the length.
        if (is.show_audio) UpdateSampleDisplay(is, is.audio_buf, size);
        size = SynchronizeAudio(is, size);
      }
      // Size and index change in one step, since the clock subtracts the unplayed rest between
      // them.
      std::lock_guard<std::mutex> guard(is.clock_lock);
      is.audio_buf_size = static_cast<unsigned>(size);
      is.audio_buf_index = 0;
    }
    const int chunk = std::min(static_cast<int>(is.audio_buf_size - is.audio_buf_index), len);
    // SDL mixes into what the buffer already holds, so it has to be zeroed first. When muted the
    // zeros stay, yet the samples are still used up and the clock moves on.
    std::memset(stream, 0, static_cast<size_t>(chunk));
    if (!mute)
      SDL_MixAudioFormat(stream, is.audio_buf + is.audio_buf_index, AUDIO_S16SYS,
                         static_cast<Uint32>(chunk), volume);
    len -= chunk;
    stream += chunk;
    std::lock_guard<std::mutex> guard(is.clock_lock);
    is.audio_buf_index += static_cast<unsigned>(chunk);
  }
}

}  // namespace vexmora::player
