// The audio output: clock control, resampling and sample-format conversion
// with libswresample, grouping into whole encoder frames, encoding.
#include <climits>
#include <cmath>

#include "engine/ffmpeg_exception.h"
#include "engine/transcode_run.h"
#include "medialib/logger.h"

namespace vexmora {

namespace {

// Sample planes in the encoder's format, or null when they cannot be had.
TSampleArrayPtr NewSamples(const AVCodecContext* enc, int samples) {
  uint8_t** planes = nullptr;
  if (av_samples_alloc_array_and_samples(&planes, nullptr, enc->ch_layout.nb_channels, samples,
                                         enc->sample_fmt, 0) < 0)
    return nullptr;
  return TSampleArrayPtr(planes);
}

bool SameLayout(const AVChannelLayout& a, const AVChannelLayout& b) {
  return av_channel_layout_compare(&a, &b) == 0;
}

TSwrPtr NewResampler(const AVCodecContext* enc, const AVFrame* decoded) {
  SwrContext* resampler = nullptr;
  // The library takes the layouts through non-const pointers but only reads them.
  if (swr_alloc_set_opts2(&resampler, const_cast<AVChannelLayout*>(&enc->ch_layout), enc->sample_fmt,
                          enc->sample_rate, const_cast<AVChannelLayout*>(&decoded->ch_layout), static_cast<AVSampleFormat>(decoded->format),
                          decoded->sample_rate, 0, nullptr) < 0)
    return nullptr;
  av_opt_set_int(resampler, "filter_size", 16, 0);
  av_opt_set_int(resampler, "phase_shift", 10, 0);
  av_opt_set_int(resampler, "linear_interp", 0, 0);
  av_opt_set_double(resampler, "cutoff", 0.8, 0);
  TSwrPtr owned(resampler);
  if (swr_init(resampler) < 0) owned.reset();
  return owned;
}

uint64_t ChannelMask(const AVChannelLayout& layout) {
  return layout.order == AV_CHANNEL_ORDER_NATIVE ? layout.u.mask : 0;
}

bool SameDecodedFormat(const TAVOutputStream& ost, const AVFrame* decoded) {
  return ost.decoded_sample_rate == decoded->sample_rate && ost.decoded_sample_fmt == decoded->format &&
         ost.decoded_channels == decoded->ch_layout.nb_channels &&
         ost.decoded_channel_mask == ChannelMask(decoded->ch_layout);
}

void WriteToFifo(TAVOutputStream& ost, uint8_t* const* planes, int count) {
  if (count > 0 && av_audio_fifo_write(ost.fifo.get(), reinterpret_cast<void**>(const_cast<uint8_t**>(planes)),
                                       count) < count)
    throw FFmpegException("av_fifo_realloc2() failed");
}

// The audio output's buffers are planned from the bytes of decoded samples
// (with any silence to add in front) and must stay within what the sample
// calls take: a damaged file whose times jump by hours would otherwise ask
// for hours of silence in one piece.
void CheckBufferSizes(double bytes, const AVCodecContext* enc, const AVFrame* decoded) {
  const auto decodedFormat = static_cast<AVSampleFormat>(decoded->format);
  const double inSize = av_get_bytes_per_sample(decodedFormat);
  const double outSize = av_get_bytes_per_sample(enc->sample_fmt);
  const double inChannels = decoded->ch_layout.nb_channels;
  const double outChannels = enc->ch_layout.nb_channels;
  const double inRate = decoded->sample_rate;
  const double outRate = enc->sample_rate;
  if (inSize <= 0 || outSize <= 0 || inChannels <= 0 || inRate <= 0) return;
  double samples = std::ceil(bytes / (inSize * inChannels));
  samples = std::floor((samples * outRate + inRate) / inRate) * 2 + 10000;
  const double audioBuffer = samples * outSize * outChannels;
  double outBuffer = std::max(audioBuffer, static_cast<double>(enc->frame_size) * outSize * outChannels);
  const int codedBits = av_get_bits_per_sample(enc->codec_id);
  if (codedBits > 8 * outSize) outBuffer = outBuffer * codedBits / (8 * outSize);
  outBuffer += 16384;
  if (audioBuffer > INT_MAX || outBuffer > INT_MAX) throw FFmpegException("Buffer sizes too large in do_audio_out");
}

}  // namespace

// Samples through the converter into the encoder's format; with no input,
// what the converter still holds. Null (with `count` 0) when nothing came out.
TSampleArrayPtr TRun::ConvertSamples(TAVOutputStream& ost, const uint8_t* const* input, int inputCount,
                                     int& count) {
  count = 0;
  const int capacity = swr_get_out_samples(ost.resample.get(), inputCount) + 16;
  TSampleArrayPtr converted = NewSamples(ost.enc, capacity);
  if (!converted) throw FFmpegException("Out of memory in do_audio_out");
  const int result = swr_convert(ost.resample.get(), converted.get(), capacity,
                                 const_cast<const uint8_t**>(input), inputCount);
  if (result < 0) {
    if (T.Fexit_on_error) throw FFmpegException("av_audio_convert() failed");
    TFFLogger::Instance().Log(&T, llError, "av_audio_convert() failed");
    return nullptr;
  }
  count = result;
  return converted;
}

// Makes the resampler or sample-format converter for the decoded format. A
// stream may change its format in the middle (channels, sample rate); the
// converter made for the old format is then emptied into the queue and
// replaced.
void TRun::SetUpAudioConversion(TAVOutputStream& ost, const TAVInputStream& ist, const AVFrame* decoded) {
  if (SameDecodedFormat(ost, decoded)) return;
  AVCodecContext* enc = ost.enc;
  const bool changed = ost.decoded_sample_fmt >= 0;
  if (changed) {
    TFFLogger::Instance().Log(&T, llInfo, "Input Stream #%d.%d audio format changed to %d Hz, %d channels, %s",
                              ist.file_index, ist.index, decoded->sample_rate, decoded->ch_layout.nb_channels,
                              av_get_sample_fmt_name(static_cast<AVSampleFormat>(decoded->format)));
    if (ost.resample != nullptr) {
      int count = 0;
      TSampleArrayPtr rest = ConvertSamples(ost, nullptr, 0, count);
      if (rest) WriteToFifo(ost, rest.get(), count);
    }
    ost.resample.reset();
  }
  ost.decoded_sample_rate = decoded->sample_rate;
  ost.decoded_sample_fmt = decoded->format;
  ost.decoded_channels = decoded->ch_layout.nb_channels;
  ost.decoded_channel_mask = ChannelMask(decoded->ch_layout);

  const int outChannels = enc->ch_layout.nb_channels;
  ost.audio_resample = decoded->sample_rate != enc->sample_rate || T.Faudio_sync_method > 1 ||
                       decoded->ch_layout.nb_channels != outChannels;
  const bool convert = ost.audio_resample || decoded->format != enc->sample_fmt ||
                       !SameLayout(decoded->ch_layout, enc->ch_layout);
  if (!convert) return;
  ost.resample = NewResampler(enc, decoded);
  if (ost.resample == nullptr) {
    if (ost.audio_resample)
      throw FFmpegException("Can not resample " + std::to_string(decoded->ch_layout.nb_channels) + " channels @ " +
                            std::to_string(decoded->sample_rate) + " Hz to " + std::to_string(outChannels) +
                            " channels @ " + std::to_string(enc->sample_rate) + " Hz");
    throw FFmpegException(std::string("Cannot convert ") +
                          av_get_sample_fmt_name(static_cast<AVSampleFormat>(decoded->format)) +
                          " sample format to " + av_get_sample_fmt_name(enc->sample_fmt) + " sample format");
  }
  ost.reformat_pair = enc->sample_fmt + 5 * decoded->format;
}

void TRun::DoAudioOut(TAVOutputStream& ost, TAVInputStream& ist, const AVFrame* decoded) {
  // Sound a drained decoder gives after the duration limit is not wanted.
  if (OutputTime(ost) >= T.Frecording_time_f) return;
  AVCodecContext* enc = ost.enc;
  const int outChannels = enc->ch_layout.nb_channels;
  const int outRate = enc->sample_rate;
  SetUpAudioConversion(ost, ist, decoded);

  // Clock control, in output samples.
  const double syncTime = static_cast<double>(ost.sync_ist->pts - T.Fstart_time) / 1000000.0;
  const int64_t waiting = av_audio_fifo_size(ost.fifo.get());
  int64_t dropSamples = 0;
  int64_t silenceSamples = 0;
  const bool started = ost.sound_started || ost.frame_number > 0 || waiting > 0;
  ost.sound_started = true;
  // In a container without start times the sound plays from the start of
  // the file, after the encoder's priming: silence fills the front up to the
  // sound's own start (and the pictures' reordering delay), or the first
  // samples (the input's own priming, mostly) make room for the priming.
  if (!started && StartsTogether(ost)) {
    ost.sync_opts = enc->initial_padding;
    const int64_t front = std::llround(outRate * (syncTime + PictureDelay(ost))) - ost.sync_opts;
    silenceSamples = std::max<int64_t>(front, 0);
    ost.start_drop = std::max<int64_t>(-front, 0);
  } else if (T.Faudio_sync_method == 0) {
    // The clock counts the samples it was given, so that packets follow
    // each other without a gap; it takes the input's time at the first
    // samples and again only where the input's time jumps (beyond the drift
    // threshold). Container times are rounded (FLV: to the millisecond) and
    // would otherwise shake every packet's time.
    const int64_t inputClock = std::llround(outRate * syncTime) - waiting;
    if (!started || std::llabs(inputClock - ost.sync_opts) > T.Faudio_drift_threshold * outRate)
      ost.sync_opts = inputClock;
  } else {
    const double delta = outRate * syncTime - static_cast<double>(ost.sync_opts) - static_cast<double>(waiting);
    if (std::fabs(delta) > 50) {
      if (ist.is_start || std::fabs(delta) > T.Faudio_drift_threshold * outRate) {
        if (delta < 0) {
          dropSamples = static_cast<int64_t>(-delta);
          if (T.Fverbose >= 3)
            TFFLogger::Instance().Log(&T, llVerbose, "discarding %d audio samples", static_cast<int>(-delta));
        } else {
          silenceSamples = static_cast<int64_t>(delta);
          if (T.Fverbose >= 3)
            TFFLogger::Instance().Log(&T, llVerbose, "adding %d audio samples of silence", static_cast<int>(delta));
        }
        ist.is_start = 0;
      } else if (T.Faudio_sync_method >= 2 && ost.resample != nullptr) {
        const int compensation = static_cast<int>(std::clamp(static_cast<int64_t>(delta),
                                                             static_cast<int64_t>(-T.Faudio_sync_method),
                                                             static_cast<int64_t>(T.Faudio_sync_method)));
        if (T.Fverbose >= 3)
          TFFLogger::Instance().Log(&T, llVerbose, "compensating audio timestamp drift:%f compensation:%d in:%d",
                                    delta, compensation, outRate);
        swr_set_compensation(ost.resample.get(), compensation, outRate);
      }
    }
  }

  const int decodedBytes = av_samples_get_buffer_size(nullptr, decoded->ch_layout.nb_channels, decoded->nb_samples,
                                                      static_cast<AVSampleFormat>(decoded->format), 1);
  // Silence is planned as 16-bit samples of the decoded channels.
  const double silenceBytes =
      std::trunc(static_cast<double>(silenceSamples) * decoded->sample_rate / outRate) * 2 * decoded->ch_layout.nb_channels;
  CheckBufferSizes(std::max(decodedBytes, 0) + silenceBytes, enc, decoded);

  // Conversion into the encoder's format.
  TSampleArrayPtr converted;
  const uint8_t* const* samples = decoded->extended_data;
  int count = decoded->nb_samples;
  if (ost.resample != nullptr) {
    converted = ConvertSamples(ost, decoded->extended_data, decoded->nb_samples, count);
    if (!converted) return;
    samples = converted.get();
  }

  if (silenceSamples > 0) {
    TSampleArrayPtr silence = NewSamples(enc, static_cast<int>(silenceSamples));
    if (!silence) throw FFmpegException("Out of memory in do_audio_out");
    av_samples_set_silence(silence.get(), 0, static_cast<int>(silenceSamples), outChannels, enc->sample_fmt);
    WriteToFifo(ost, silence.get(), static_cast<int>(silenceSamples));
  }
  int offset = 0;
  if (dropSamples > 0) {
    offset = static_cast<int>(std::min<int64_t>(dropSamples, count));
    if (offset >= count) return;
  }
  if (ost.start_drop > 0) {
    const int64_t dropped = std::min<int64_t>(ost.start_drop, count - offset);
    ost.start_drop -= dropped;
    offset += static_cast<int>(dropped);
    if (offset >= count) return;
  }
  std::vector<uint8_t*> planes(static_cast<size_t>(av_sample_fmt_is_planar(enc->sample_fmt) ? outChannels : 1));
  const int bytesPerSample = av_get_bytes_per_sample(enc->sample_fmt) *
                             (av_sample_fmt_is_planar(enc->sample_fmt) ? 1 : outChannels);
  for (size_t p = 0; p < planes.size(); ++p)
    planes[p] = const_cast<uint8_t*>(samples[p]) + static_cast<ptrdiff_t>(offset) * bytesPerSample;
  WriteToFifo(ost, planes.data(), count - offset);
  EncodeAudioFrames(ost, false);
}

// A part of a join without sound is silent up to `until` seconds of the
// output. In a container without start times the silence follows the
// encoder's priming, as sound would.
void TRun::FillSilence(TAVOutputStream& ost, double until) {
  AVCodecContext* enc = ost.enc;
  if (!ost.sound_started && ost.frame_number == 0 && av_audio_fifo_size(ost.fifo.get()) == 0) {
    ost.sound_started = true;
    if (StartsTogether(ost)) ost.sync_opts = enc->initial_padding;
  }
  const int64_t end = std::llround(until * enc->sample_rate);
  int64_t missing = end - ost.sync_opts - av_audio_fifo_size(ost.fifo.get());
  while (missing > 0 && !T.FBroken) {
    // A second at a time: a long part without sound needs no long buffer.
    const int count = static_cast<int>(std::min<int64_t>(missing, enc->sample_rate));
    TSampleArrayPtr silence = NewSamples(enc, count);
    if (!silence) throw FFmpegException("Out of memory in do_audio_out");
    av_samples_set_silence(silence.get(), 0, count, enc->ch_layout.nb_channels, enc->sample_fmt);
    WriteToFifo(ost, silence.get(), count);
    EncodeAudioFrames(ost, false);
    missing -= count;
  }
}

// Encodes whole encoder frames from the fifo; with `flush`, also the rest
// (short when the encoder allows it, else padded with silence).
void TRun::EncodeAudioFrames(TAVOutputStream& ost, bool flush) {
  AVCodecContext* enc = ost.enc;
  if (ost.fifo == nullptr) return;
  const bool anySize = enc->frame_size <= 1 ||
                       (enc->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) != 0;
  for (;;) {
    const int waiting = av_audio_fifo_size(ost.fifo.get());
    if (waiting == 0) return;
    int take = anySize ? waiting : enc->frame_size;
    if (!anySize && waiting < enc->frame_size) {
      if (!flush) return;
      take = waiting;
    }
    TFramePtr frame(av_frame_alloc());
    frame->format = enc->sample_fmt;
    frame->sample_rate = enc->sample_rate;
    av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
    const bool shortAllowed = (enc->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0;
    frame->nb_samples = (anySize || shortAllowed) ? take : enc->frame_size;
    if (av_frame_get_buffer(frame.get(), 0) < 0) throw FFmpegException("frame_bytes invalid.");
    av_samples_set_silence(frame->extended_data, 0, frame->nb_samples, enc->ch_layout.nb_channels,
                           enc->sample_fmt);
    av_audio_fifo_read(ost.fifo.get(), reinterpret_cast<void**>(frame->extended_data), take);
    frame->pts = ost.sync_opts;
    ost.sync_opts += frame->nb_samples;
    ++ost.frame_number;
    Encode(ost, std::move(frame));
  }
}

}  // namespace vexmora
