#include "tests/engine/sound_support.h"

#include <algorithm>
#include <cmath>

#include "tests/fixtures/av_test_owners.h"

namespace vexmora::test {

namespace {

// Appends the first channel of `frame` as float samples.
void TakeFirstChannel(const AVFrame* frame, std::vector<float>& samples) {
  SwrContext* raw = nullptr;
  AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
  // Keep only the first channel: a matrix that takes it alone.
  if (swr_alloc_set_opts2(&raw, &mono, AV_SAMPLE_FMT_FLT, frame->sample_rate,
                          const_cast<AVChannelLayout*>(&frame->ch_layout),
                          static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr) < 0)
    return;
  TSwrPtr resampler(raw);
  std::vector<double> matrix(static_cast<size_t>(frame->ch_layout.nb_channels), 0.0);
  matrix[0] = 1.0;
  swr_set_matrix(raw, matrix.data(), frame->ch_layout.nb_channels);
  if (swr_init(raw) < 0) return;
  const size_t first = samples.size();
  samples.resize(first + static_cast<size_t>(frame->nb_samples) + 64);
  uint8_t* out[1] = {reinterpret_cast<uint8_t*>(samples.data() + first)};
  const int converted = swr_convert(raw, out, frame->nb_samples + 64,
                                    const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
  samples.resize(first + static_cast<size_t>(std::max(converted, 0)));
}

}  // namespace

TSoundTrack ReadSoundTrack(const std::string& fileName) {
  TSoundTrack track;
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, fileName.c_str(), nullptr, nullptr) < 0) return track;
  TInputPtr input(raw);
  if (avformat_find_stream_info(input.get(), nullptr) < 0) return track;
  const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (index < 0) return track;
  const AVStream* stream = input->streams[index];
  const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
  if (decoder == nullptr) return track;
  TCodecContextPtr context(avcodec_alloc_context3(decoder));
  avcodec_parameters_to_context(context.get(), stream->codecpar);
  context->pkt_timebase = stream->time_base;
  if (avcodec_open2(context.get(), decoder, nullptr) < 0) return track;
  track.Found = true;
  track.Codec = stream->codecpar->codec_id;
  track.SampleRate = stream->codecpar->sample_rate;
  track.Channels = stream->codecpar->ch_layout.nb_channels;

  TPacketPtr packet(av_packet_alloc());
  TFramePtr frame(av_frame_alloc());
  int64_t previousPts = AV_NOPTS_VALUE;
  auto drain = [&] {
    while (avcodec_receive_frame(context.get(), frame.get()) >= 0) {
      if (track.FirstFrameTime < 0 && frame->best_effort_timestamp != AV_NOPTS_VALUE)
        track.FirstFrameTime = static_cast<double>(frame->best_effort_timestamp) * av_q2d(stream->time_base);
      TakeFirstChannel(frame.get(), track.FirstChannel);
      av_frame_unref(frame.get());
    }
  };
  while (av_read_frame(input.get(), packet.get()) >= 0) {
    if (packet->stream_index == index) {
      if (packet->pts != AV_NOPTS_VALUE) {
        const double time = static_cast<double>(packet->pts) * av_q2d(stream->time_base);
        if (track.FirstPacketTime < 0 || time < track.FirstPacketTime) track.FirstPacketTime = time;
        if (previousPts != AV_NOPTS_VALUE)
          track.PacketSteps.push_back(
              av_rescale_q(packet->pts - previousPts, stream->time_base, AVRational{1, track.SampleRate}));
        previousPts = packet->pts;
      }
      track.StoredDuration += static_cast<double>(packet->duration) * av_q2d(stream->time_base);
      if (avcodec_send_packet(context.get(), packet.get()) >= 0) drain();
    }
    av_packet_unref(packet.get());
  }
  avcodec_send_packet(context.get(), nullptr);
  drain();
  return track;
}

double ToneFrequency(const TSoundTrack& track, double from, double to) {
  if (track.SampleRate <= 0) return 0;
  const auto first = static_cast<size_t>(std::max(0.0, from) * track.SampleRate);
  const auto last = std::min(track.FirstChannel.size(), static_cast<size_t>(to * track.SampleRate));
  double firstCrossing = -1, lastCrossing = -1;
  int crossings = 0;
  for (size_t i = first + 1; i < last; ++i) {
    const float before = track.FirstChannel[i - 1], after = track.FirstChannel[i];
    if (before < 0 && after >= 0) {
      const double at = static_cast<double>(i - 1) + before / (before - after);
      if (firstCrossing < 0) firstCrossing = at;
      lastCrossing = at;
      ++crossings;
    }
  }
  if (crossings < 2) return 0;
  return (crossings - 1) * track.SampleRate / (lastCrossing - firstCrossing);
}

double ToneRiseTime(const TSoundTrack& track, double after, double hertz) {
  const double start = std::max(track.FirstFrameTime, 0.0);
  double previous = -1;
  for (size_t i = static_cast<size_t>(std::max(0.0, after - start) * track.SampleRate) + 1;
       i < track.FirstChannel.size(); ++i) {
    const float before = track.FirstChannel[i - 1], at = track.FirstChannel[i];
    if (!(before < 0 && at >= 0)) continue;
    const double crossing = static_cast<double>(i - 1) + before / (before - at);
    if (previous >= 0 && track.SampleRate / (crossing - previous) > hertz)
      return start + previous / track.SampleRate;
    previous = crossing;
  }
  return -1;
}

double SoundStart(const TSoundTrack& track) {
  constexpr float Audible = 0.02f;
  for (size_t i = 0; i < track.FirstChannel.size(); ++i)
    if (std::fabs(track.FirstChannel[i]) > Audible)
      return std::max(track.FirstFrameTime, 0.0) + static_cast<double>(i) / track.SampleRate;
  return -1;
}

double SoundDuration(const TSoundTrack& track) {
  return track.SampleRate > 0 ? static_cast<double>(track.FirstChannel.size()) / track.SampleRate : 0;
}

}  // namespace vexmora::test
