// The packet stage: decoding (or copying) one input packet and handing the
// result to the audio, video and subtitle outputs.
#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

#include "engine/ffmpeg_exception.h"
#include "engine/transcode_run.h"
#include "medialib/logger.h"
#include "medialib/error_texts.h"

namespace vexmora {

namespace {

// Length of one picture in microseconds, with 25 pictures per second assumed when the stream names
// no rate. repeat_pict counts extra half pictures: at 25 per second a value of 0 gives 40000 and a
// value of 1 gives 60000.
int64_t FrameDurationOf(const TAVInputStream& ist, const AVFrame* frame) {
  AVRational rate = ist.st->r_frame_rate;
  if (rate.num == 0 || rate.den == 0) rate = ist.st->avg_frame_rate;
  if (rate.num == 0 || rate.den == 0) return 40000;
  const int repeat = frame != nullptr ? frame->repeat_pict : 0;
  return av_rescale(1000000LL * (2 + repeat), rate.den, 2LL * rate.num);
}

// Integer samples: (s * volume + 128) >> 8 around the format's silence
// value (128 for unsigned 8-bit), clipped to the format's range.
template <typename TSample, typename TWide, TWide Silence>
void ScaleIntegerSamples(uint8_t* data, size_t count, int volume) {
  constexpr TWide lowest = static_cast<TWide>(std::numeric_limits<TSample>::min()) - Silence;
  constexpr TWide highest = static_cast<TWide>(std::numeric_limits<TSample>::max()) - Silence;
  auto* samples = reinterpret_cast<TSample*>(data);
  for (size_t i = 0; i < count; ++i) {
    // A volume of 256 leaves samples unchanged. At 512 a 16-bit sample of 20000 becomes 40000 and
    // is clipped to 32767; at 128 an unsigned 8-bit 200 is 72 above silence, becomes 36 and is
    // stored as 164. The 64-bit type holds the product of a 32-bit sample and an int volume.
    const TWide scaled = ((static_cast<TWide>(samples[i]) - Silence) * volume + 128) >> 8;
    samples[i] = static_cast<TSample>(std::clamp(scaled, lowest, highest) + Silence);
  }
}

// 64-bit samples: the product needs more than 64 bits.
void ScaleInt64Samples(uint8_t* data, size_t count, int volume) {
  auto* samples = reinterpret_cast<int64_t*>(data);
  constexpr auto lowest = static_cast<long double>(std::numeric_limits<int64_t>::min());
  constexpr auto highest = static_cast<long double>(std::numeric_limits<int64_t>::max());
  for (size_t i = 0; i < count; ++i) {
    // floor rounds towards minus infinity, as the shift in the integer version does.
    const long double scaled = std::floor((static_cast<long double>(samples[i]) * volume + 128) / 256);
    // The limits are tested before the cast, because converting a floating-point value outside the
    // integer's range is undefined.
    samples[i] = scaled <= lowest ? std::numeric_limits<int64_t>::min()
                 : scaled >= highest ? std::numeric_limits<int64_t>::max()
                                     : static_cast<int64_t>(scaled);
  }
}

// Floating-point samples, clipped where 16-bit samples would clip.
template <typename TSample>
void ScaleFloatSamples(uint8_t* data, size_t count, int volume) {
  auto* samples = reinterpret_cast<TSample*>(data);
  const TSample factor = static_cast<TSample>(volume) / 256;
  for (size_t i = 0; i < count; ++i)
    samples[i] = std::clamp(samples[i] * factor, TSample(-1), TSample(32767) / 32768);
}

// Drops the first `duration` microseconds of a decoded audio frame; false
// when nothing is left.
bool TrimAudioStart(AVFrame* frame, int64_t duration) {
  if (frame->sample_rate <= 0) return false;
  // Microseconds to samples: 10000 at 48000 Hz skips 480, which leaves 544 of a 1024-sample frame.
  // Without a sample rate this cannot be worked out, and the frame counts as used up.
  const int64_t skip = av_rescale(duration, frame->sample_rate, 1000000);
  if (skip >= frame->nb_samples) return false;
  const auto format = static_cast<AVSampleFormat>(frame->format);
  const bool planar = av_sample_fmt_is_planar(format) != 0;
  const int channels = frame->ch_layout.nb_channels;
  // Bytes to skip in each plane. For 480 stereo 16-bit samples that is 960 in each of two planes,
  // or 1920 in the single plane of a packed format, where the channels are interleaved.
  const ptrdiff_t step = static_cast<ptrdiff_t>(skip) * av_get_bytes_per_sample(format) * (planar ? 1 : channels);
  // Only the plane pointers move: the frame's buffers are freed through its
  // buffer references.
  for (int p = 0; p < (planar ? channels : 1); ++p) {
    frame->extended_data[p] += step;
    // When extended_data is an array of its own, data repeats its first entries and has to follow.
    // When both are the same array, a second move would skip the samples twice.
    if (p < AV_NUM_DATA_POINTERS && frame->extended_data != frame->data) frame->data[p] += step;
  }
  frame->nb_samples -= static_cast<int>(skip);
  return true;
}

}  // namespace

// The earliest time of the run's time line that goes to the outputs: the
// start asked for on the output side, and the clip start of the stream's
// input (its reading began at the key frame before it).
int64_t TRun::KeepFrom(const TAVInputStream& ist) const {
  // INT64_MIN stands for no limit: no time is below it, so callers that compare first never
  // subtract from it.
  int64_t from = T.Fstart_time != 0 ? T.Fstart_time + FStartShift : INT64_MIN;
  const int64_t clipStart = T.InputClipStarts[static_cast<size_t>(ist.file_index)];
  // The clip start is in the file's own time, and the input's offset moves it to the run's time
  // line: 10 s with an offset of -8 s gives 2 s. The later of the two limits wins.
  if (clipStart != AV_NOPTS_VALUE)
    from = std::max(from, clipStart + T.Finput_files_ts_offset[static_cast<size_t>(ist.file_index)]);
  return from;
}

void TRun::ApplyVolume(AVFrame* frame) const {
  if (T.Faudio_volume == 256) return;
  // The decoder may still hold references to these buffers, and changing shared samples in place
  // would spoil them for it. If no private copy can be made, the frame goes on at its old volume.
  if (av_frame_make_writable(frame) < 0) {
    TFFLogger::Instance().Log(&T, llError, "Volume not changed: the decoded samples cannot be written");
    return;
  }
  const auto format = static_cast<AVSampleFormat>(frame->format);
  const bool planar = av_sample_fmt_is_planar(format) != 0;
  const int planes = planar ? frame->ch_layout.nb_channels : 1;
  // Samples per plane: 1024 stereo samples are 2048 values in one packed plane, or 1024 in each of
  // two planes.
  const size_t count = static_cast<size_t>(frame->nb_samples) * (planar ? 1 : static_cast<size_t>(frame->ch_layout.nb_channels));
  void (*scale)(uint8_t*, size_t, int) = nullptr;
  // Mapping to the packed variant lets one case serve both layouts, since the plane loop below
  // already deals with the difference.
  switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8:
      scale = ScaleIntegerSamples<uint8_t, int64_t, 128>;
      break;
    case AV_SAMPLE_FMT_S16:
      scale = ScaleIntegerSamples<int16_t, int64_t, 0>;
      break;
    case AV_SAMPLE_FMT_S32:
      scale = ScaleIntegerSamples<int32_t, int64_t, 0>;
      break;
    case AV_SAMPLE_FMT_S64:
      scale = ScaleInt64Samples;
      break;
    case AV_SAMPLE_FMT_FLT:
      scale = ScaleFloatSamples<float>;
      break;
    case AV_SAMPLE_FMT_DBL:
      scale = ScaleFloatSamples<double>;
      break;
    default:
      TFFLogger::Instance().Log(&T, llError, "Volume not changed: unknown sample format %d", frame->format);
      return;
  }
  for (int p = 0; p < planes; ++p) scale(frame->extended_data[p], count, T.Faudio_volume);
}

void TRun::EmulateRate(const TAVInputStream& ist) const {
  if (!T.Frate_emu) return;
  const int64_t elapsed = av_gettime() - ist.start;
  // Holds a stream back to real time. A picture due at 2000000 when 1960000 microseconds have
  // passed waits 40 ms; one that is late, or at most 1 ms early, goes on at once.
  if (ist.pts > elapsed + 1000)
    std::this_thread::sleep_for(std::chrono::milliseconds((ist.pts - elapsed) / 1000));
}

// Takes one packet of a stream, or null at its end, which drains the decoder. ist.pts is the
// current time and ist.next_pts the predicted time of what follows, both in microseconds; a packet
// with a dts resets both, and one without relies on the prediction.
int TRun::ProcessPacket(TAVInputStream& ist, int istIndex, const AVPacket* packet, bool flushEncoders) {
  if (ist.next_pts == AV_NOPTS_VALUE) ist.next_pts = ist.pts;
  if (packet != nullptr && packet->dts != AV_NOPTS_VALUE)
    ist.next_pts = ist.pts = av_rescale_q(packet->dts, ist.st->time_base, AV_TIME_BASE_Q);

  int result = 0;
  if (!ist.decoding_needed) {
    if (packet == nullptr) return 0;
    ist.pts = ist.next_pts;
    const AVCodecParameters* codec = ist.st->codecpar;
    // Without a decoder the time has to be advanced from the stream's parameters: 1024 samples at
    // 48000 Hz add 21333 microseconds, and video adds one picture length.
    if (codec->codec_type == AVMEDIA_TYPE_AUDIO && codec->sample_rate > 0 && codec->frame_size > 0)
      ist.next_pts += 1000000LL * codec->frame_size / codec->sample_rate;
    else if (codec->codec_type == AVMEDIA_TYPE_VIDEO)
      ist.next_pts += FrameDurationOf(ist, nullptr);
    if (T.Fstart_time == 0 || ist.pts >= T.Fstart_time + FStartShift) CopyPacket(ist, istIndex, *packet);
    return 0;
  }
  switch (ist.st->codecpar->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
      result = Decode(ist, istIndex, packet, &TRun::HandleDecodedAudio);
      break;
    case AVMEDIA_TYPE_VIDEO:
      result = Decode(ist, istIndex, packet, &TRun::HandleDecodedVideo);
      break;
    case AVMEDIA_TYPE_SUBTITLE:
      result = DecodeSubtitle(ist, istIndex, packet);
      break;
    default:
      return -1;
  }
  // Comes after the decoder has been drained, so that its last frames reach the encoders before
  // these are told that their input has ended.
  if (packet == nullptr && flushEncoders) FlushEncoders(istIndex);
  return result < 0 ? -1 : 0;
}

int TRun::Decode(TAVInputStream& ist, int istIndex, const AVPacket* packet, TFrameHandler handle) {
  const int sent = avcodec_send_packet(ist.dec.get(), packet);
  // AVERROR_EOF means the decoder was already told of the end, so asking it to drain again is no
  // error.
  if (sent < 0 && sent != AVERROR_EOF) return sent;
  // One packet can yield no frame or several. Fetching until the decoder has no more to give also
  // leaves it ready to accept the next packet. The handlers borrow FFrame, which is reused for
  // every frame.
  while (avcodec_receive_frame(ist.dec.get(), FFrame.get()) >= 0) {
    (this->*handle)(ist, istIndex, FFrame.get());
    av_frame_unref(FFrame.get());
  }
  return 0;
}

void TRun::HandleDecodedAudio(TAVInputStream& ist, int istIndex, AVFrame* frame) {
  const int64_t framePts = frame->best_effort_timestamp;
  ist.pts = framePts != AV_NOPTS_VALUE ? av_rescale_q(framePts, ist.st->time_base, AV_TIME_BASE_Q)
                                       : ist.next_pts;
  // Must be worked out before trimming, which lowers nb_samples. A 1024-sample frame at time 0 and
  // 48000 Hz predicts 21333; if its first 10000 microseconds are then cut, ist.pts moves to 10000
  // but the prediction still holds.
  if (frame->sample_rate > 0)
    ist.next_pts = ist.pts + 1000000LL * frame->nb_samples / frame->sample_rate;
  const int64_t keepFrom = KeepFrom(ist);
  if (ist.pts < keepFrom) {
    if (!TrimAudioStart(frame, keepFrom - ist.pts)) return;
    ist.pts = keepFrom;
  }
  ApplyVolume(frame);
  EmulateRate(ist);
  for (auto& ost : FOst) {
    if (ost->source_index != istIndex || !ost->encoding_needed) continue;
    // With segments in join mode, only the current segment's output receives the sound; otherwise
    // each encoding output of this stream does.
    if (FSegmentSize > 0 && T.FJoinMode && ost->file_index != FSegment) continue;
    DoAudioOut(*ost, ist, frame);
  }
}

void TRun::HandleDecodedVideo(TAVInputStream& ist, int istIndex, AVFrame* frame) {
  const int64_t framePts = frame->best_effort_timestamp;
  ist.pts = framePts != AV_NOPTS_VALUE ? av_rescale_q(framePts, ist.st->time_base, AV_TIME_BASE_Q)
                                       : ist.next_pts;
  ist.next_pts = ist.pts + FrameDurationOf(ist, frame);
  ist.quality = static_cast<float>(frame->quality);
  // Runs before the start-time test, so frame hooks also see pictures that are dropped afterwards.
  // A false result marks the run as broken, and this picture is not encoded.
  if (!T.PreProcessVideoFrame(ist, frame)) {
    T.FBroken = true;
    return;
  }
  EmulateRate(ist);
  if (ist.pts < KeepFrom(ist)) return;

  auto deliver = [&](AVFrame* picture) {
    for (auto& ost : FOst) {
      if (ost->source_index != istIndex || !ost->encoding_needed) continue;
      if (T.FJoinMode && ost->file_index != FSegment) continue;
      DoVideoOut(*ost, ist, picture);
    }
  };
  if (ist.input_video_filter == nullptr) {
    deliver(frame);
    return;
  }
  // The graph's source is set up for one picture size and format, so a change in the middle of a
  // stream needs a new graph before the picture can be added.
  if (frame->width != ist.filter_width || frame->height != ist.filter_height || frame->format != ist.filter_format)
    RebuildFilterGraph(ist, istIndex, *frame);
  // The graph gets the run's time in microseconds, and the time read back from its sink goes into
  // ist.pts without rescaling, so both ends must keep that unit.
  frame->pts = ist.pts;
  // KEEP_REF makes the graph take a reference of its own; the frame stays valid for the caller,
  // which releases it.
  const int added = av_buffersrc_add_frame_flags(ist.input_video_filter, frame, AV_BUFFERSRC_FLAG_KEEP_REF);
  if (added < 0) {
    TFFLogger::Instance().Log(&T, llError, "The filter graph refused a picture of stream #%d.%d: %s", ist.file_index,
                              ist.index, ErrorText(added).c_str());
    return;
  }
  // Filters may hold pictures back or produce extra ones, so a single input can lead to no
  // delivery or to several.
  while (av_buffersink_get_frame(ist.out_video_filter, FFiltered.get()) >= 0) {
    if (FFiltered->pts != AV_NOPTS_VALUE) ist.pts = FFiltered->pts;
    // Joined inputs are fitted into the output's frame, which keeps its shape.
    for (auto& ost : FOst)
      // Written only when it changes: the encoder may be reading it on its worker.
      if (!T.FJoinMode && ost->source_index == istIndex && FFiltered->sample_aspect_ratio.num != 0 &&
          av_cmp_q(ost->enc->sample_aspect_ratio, FFiltered->sample_aspect_ratio) != 0)
        ost->enc->sample_aspect_ratio = FFiltered->sample_aspect_ratio;
    deliver(FFiltered.get());
    av_frame_unref(FFiltered.get());
  }
}

int TRun::DecodeSubtitle(TAVInputStream& ist, int istIndex, const AVPacket* packet) {
  // Nothing is drained for subtitles at the end of the stream.
  if (packet == nullptr) return 0;
  TSubtitle subtitle;
  int got = 0;
  const int result = avcodec_decode_subtitle2(ist.dec.get(), subtitle.get(), &got, const_cast<AVPacket*>(packet));
  if (result < 0) return -1;
  if (got == 0) return 0;
  // Subtitles are timed by ist.pts, which ProcessPacket took from the packet's dts, and are kept
  // or dropped whole.
  if (ist.pts >= KeepFrom(ist))
    for (auto& ost : FOst)
      if (ost->source_index == istIndex && ost->encoding_needed)
        DoSubtitleOut(*ost, *subtitle, ist.pts);
  return 0;
}

void TRun::CopyPacket(TAVInputStream& ist, int istIndex, const AVPacket& packet) {
  for (auto& pointer : FOst) {
    TAVOutputStream& ost = *pointer;
    if (ost.source_index != istIndex || ost.encoding_needed) continue;
    if (T.FJoinMode && ost.file_index != FSegment) continue;
    const bool key = (packet.flags & AV_PKT_FLAG_KEY) != 0;
    // A copied stream has to begin with a key packet, since those before it cannot be decoded on
    // their own. frame_number counts the packets written, so the test ends with the first one, and
    // Fcopy_initial_nonkeyframes turns it off.
    if (ost.frame_number == 0 && !key && !T.Fcopy_initial_nonkeyframes) continue;
    const AVCodecParameters* codec = ist.st->codecpar;
    if (codec->codec_type == AVMEDIA_TYPE_AUDIO) T.Faudio_size += packet.size;
    if (codec->codec_type == AVMEDIA_TYPE_VIDEO) {
      T.Fvideo_size += packet.size;
      ost.sync_opts += 1;
    }
    // The clone shares the data but has its own fields, so new times and a new stream index do not
    // disturb the packet for the other outputs.
    TPacketPtr copy(av_packet_clone(&packet));
    if (!copy) throw FFmpegException("av_packet_clone failed");
    // Shifts the output to begin near zero. With a start time of 5 s and a time base of 1/1000 the
    // offset is 5000, so a pts of 5200 is written as 200.
    const int64_t startOffset = av_rescale_q(T.Fstart_time, AV_TIME_BASE_Q, ost.st->time_base);
    copy->stream_index = ost.index;
    copy->pts = packet.pts != AV_NOPTS_VALUE
                    ? av_rescale_q(packet.pts, ist.st->time_base, ost.st->time_base) - startOffset
                    : AV_NOPTS_VALUE;
    // A missing dts is replaced by the stream's current time, while a missing pts stays missing.
    copy->dts = (packet.dts != AV_NOPTS_VALUE
                     ? av_rescale_q(packet.dts, ist.st->time_base, ost.st->time_base)
                     : av_rescale_q(ist.pts, AV_TIME_BASE_Q, ost.st->time_base)) -
                startOffset;
    copy->duration = av_rescale_q(packet.duration, ist.st->time_base, ost.st->time_base);
    WritePacket(ost, copy.get());
    ++ost.frame_number;
  }
}

void TRun::FlushEncoders(int istIndex) {
  for (auto& pointer : FOst) {
    TAVOutputStream& ost = *pointer;
    if (ost.source_index != istIndex || !ost.encoding_needed) continue;
    if (T.FJoinMode && ost.file_index != FSegment) continue;
    FlushEncoder(ost);
  }
}

void TRun::FlushEncoder(TAVOutputStream& ost) {
  const AVMediaType type = ost.enc->codec_type;
  if (type == AVMEDIA_TYPE_AUDIO) EncodeAudioFrames(ost, true);
  // The null picture comes last, after the audio step above, because an encoder that has been told
  // of the end accepts no more samples. Subtitle encoders need no flush.
  if (type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_VIDEO) Encode(ost, nullptr);
}

}  // namespace vexmora
