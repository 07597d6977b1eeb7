#include "flvwriter/flv_writer.h"

#include "flvwriter/flv_content.h"
#include "medialib/av_owners.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace vexmora::flvwriter {

namespace {

// Its codecs are never shared with a running task: they close without the lock.
using TCodecContextPtr = TUnlockedCodecContextPtr;

// ---- Error reporting -------------------------------------------------------

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error("WriteFlv: " + what);
}

std::string ErrorText(int code) {
  std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
  av_strerror(code, text.data(), text.size());  // fills in a generic text for unknown codes
  return text.data();
}

// Throws for a negative FFmpeg return code, otherwise passes the code through.
int Check(int code, const std::string& what) {
  if (code < 0) {
    Fail(what + " failed: " + ErrorText(code));
  }
  return code;
}

template <typename T>
T* CheckAllocated(T* object, const std::string& what) {
  if (object == nullptr) {
    Fail(what + " failed: out of memory");
  }
  return object;
}

// ---- Parameters ------------------------------------------------------------

void Require(bool condition, const char* message) {
  if (!condition) {
    throw std::invalid_argument(std::string("WriteFlv: ") + message);
  }
}

void Validate(const TFlvParams& params) {
  const bool video = params.VideoCodec != TFlvVideoCodec::None;
  const bool audio = params.AudioCodec != TFlvAudioCodec::None;
  Require(video || audio, "a file needs a video or an audio stream");
  Require(params.DurationSeconds > 0, "the duration must be positive");
  Require(params.StartOffsetSeconds >= 0, "FLV cannot store negative timestamps");
  Require(params.VideoStartSeconds >= 0 && params.AudioStartSeconds >= 0, "a stream cannot start before the file");
  Require(params.FlashPeriodSeconds > 0 && params.FlashSeconds > 0, "flashes need a period and a length");
  if (video) {
    Require(params.Width > 0 && params.Height > 0, "the picture size must be positive");
    Require(params.FrameRateNum > 0 && params.FrameRateDen > 0, "the frame rate must be positive");
    Require(params.GopSize > 0, "the key-frame interval must be positive");
  }
  if (audio) {
    Require(params.SampleRate > 0, "the sample rate must be positive");
    Require(params.Channels > 0, "the channel count must be positive");
  }
}

const char* EncoderName(TFlvVideoCodec codec) {
  switch (codec) {
    case TFlvVideoCodec::Flv1:
      return "flv";
    case TFlvVideoCodec::H264:
      return "libx264";
    case TFlvVideoCodec::None:
      break;
  }
  throw std::invalid_argument("WriteFlv: no video encoder for this codec");
}

const char* EncoderName(TFlvAudioCodec codec) {
  switch (codec) {
    case TFlvAudioCodec::Mp3:
      return "libmp3lame";
    case TFlvAudioCodec::Aac:
      return "aac";
    case TFlvAudioCodec::None:
      break;
  }
  throw std::invalid_argument("WriteFlv: no audio encoder for this codec");
}

// ---- Encoders --------------------------------------------------------------

TCodecContextPtr AllocateEncoder(const char* name) {
  const AVCodec* codec = avcodec_find_encoder_by_name(name);
  if (codec == nullptr) {
    Fail(std::string("encoder \"") + name + "\" is not available in this FFmpeg build");
  }
  TCodecContextPtr encoder(CheckAllocated(avcodec_alloc_context3(codec), "allocating an encoder"));
  // Bit-exact mode and a single thread make the encoded bytes repeatable.
  encoder->flags |= AV_CODEC_FLAG_BITEXACT;
  encoder->thread_count = 1;
  return encoder;
}

void OpenEncoder(AVCodecContext* encoder, bool global_header) {
  // The flv muxer takes codec headers (H.264 SPS/PPS, AAC config) from
  // extradata rather than from the packets.
  if (global_header) {
    encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  }
  Check(avcodec_open2(encoder, encoder->codec, nullptr),
        std::string("opening encoder \"") + encoder->codec->name + "\"");
}

TCodecContextPtr OpenVideoEncoder(const TFlvParams& params, bool global_header) {
  TCodecContextPtr encoder = AllocateEncoder(EncoderName(params.VideoCodec));
  encoder->width = params.Width;
  encoder->height = params.Height;
  encoder->pix_fmt = AV_PIX_FMT_YUV420P;
  encoder->framerate = AVRational{params.FrameRateNum, params.FrameRateDen};
  encoder->time_base = av_inv_q(encoder->framerate);  // one tick per frame
  encoder->gop_size = params.GopSize;
  if (params.VideoCodec == TFlvVideoCodec::H264) {
    Check(av_opt_set(encoder->priv_data, "preset", "ultrafast", 0), "setting the libx264 preset");
    if (params.BFrames > 0) encoder->max_b_frames = params.BFrames;
    if (params.SampleAspectNum > 0) encoder->sample_aspect_ratio = {params.SampleAspectNum, params.SampleAspectDen};
  }
  OpenEncoder(encoder.get(), global_header);
  return encoder;
}

bool CanFillSamples(AVSampleFormat format) {
  switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_S16:
    case AV_SAMPLE_FMT_S32:
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_DBL:
      return true;
    default:
      return false;
  }
}

// The first format in the encoder's list of preferred ones that FillAudioFrame can write.
AVSampleFormat ChooseSampleFormat(const AVCodec* codec) {
  if (codec->sample_fmts != nullptr) {
    for (const AVSampleFormat* format = codec->sample_fmts; *format != AV_SAMPLE_FMT_NONE; ++format) {
      if (CanFillSamples(*format)) {
        return *format;
      }
    }
  }
  Fail(std::string("encoder \"") + codec->name + "\" offers no usable sample format");
}

TCodecContextPtr OpenAudioEncoder(const TFlvParams& params, bool global_header) {
  TCodecContextPtr encoder = AllocateEncoder(EncoderName(params.AudioCodec));
  encoder->sample_fmt = ChooseSampleFormat(encoder->codec);
  encoder->sample_rate = params.SampleRate;
  av_channel_layout_default(&encoder->ch_layout, params.Channels);
  encoder->bit_rate = 64000 * static_cast<int64_t>(params.Channels);
  encoder->time_base = AVRational{1, params.SampleRate};  // one tick per sample
  OpenEncoder(encoder.get(), global_header);
  return encoder;
}

// Encoders that accept any number of samples per frame report 0.
int AudioFrameSize(const AVCodecContext* encoder) {
  return encoder->frame_size > 0 ? encoder->frame_size : 1024;
}

TFramePtr AllocateVideoFrame(const AVCodecContext* encoder) {
  TFramePtr frame(CheckAllocated(av_frame_alloc(), "allocating a video frame"));
  frame->format = encoder->pix_fmt;
  frame->width = encoder->width;
  frame->height = encoder->height;
  Check(av_frame_get_buffer(frame.get(), 0), "allocating video frame buffers");
  return frame;
}

TFramePtr AllocateAudioFrame(const AVCodecContext* encoder) {
  TFramePtr frame(CheckAllocated(av_frame_alloc(), "allocating an audio frame"));
  frame->format = encoder->sample_fmt;
  frame->sample_rate = encoder->sample_rate;
  Check(av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout), "copying the channel layout");
  frame->nb_samples = AudioFrameSize(encoder);
  Check(av_frame_get_buffer(frame.get(), 0), "allocating audio frame buffers");
  return frame;
}

// ---- Streams and muxing ----------------------------------------------------

// One encoded stream of the output file. Timestamps count in the encoder's
// time base: frames for video, samples for audio.
struct TOutputStream {
  TCodecContextPtr Encoder;
  TFramePtr Frame;
  AVStream* Stream = nullptr;
  int64_t NextPts = 0;
  int64_t EndPts = 0;  // first timestamp past the requested duration
  const TFlvParams* Params = nullptr;
  int64_t StartShift = 0;  // where the stream starts, AV_TIME_BASE units

  bool Finished() const { return NextPts >= EndPts; }
};

TOutputStream AddStream(AVFormatContext* output, TCodecContextPtr encoder, TFramePtr frame,
                        double duration_seconds) {
  AVStream* stream = CheckAllocated(avformat_new_stream(output, nullptr), "adding a stream");
  Check(avcodec_parameters_from_context(stream->codecpar, encoder.get()), "copying codec parameters");
  stream->time_base = encoder->time_base;  // only a hint: flv always uses milliseconds
  if (encoder->codec_type == AVMEDIA_TYPE_VIDEO) {
    stream->avg_frame_rate = encoder->framerate;  // goes into onMetaData "framerate"
  }
  const auto end_pts = static_cast<int64_t>(
      std::llround(duration_seconds * encoder->time_base.den / encoder->time_base.num));
  return TOutputStream{std::move(encoder), std::move(frame), stream, 0, end_pts, nullptr, 0};
}

class TFlvMuxer {
 public:
  explicit TFlvMuxer(const std::string& path) : FPath(path) {
    AVFormatContext* output = nullptr;
    Check(avformat_alloc_output_context2(&output, nullptr, "flv", path.c_str()), "creating the flv muxer");
    FOutput.reset(output);
    // Keeps library version strings out of the file.
    FOutput->flags |= AVFMT_FLAG_BITEXACT;
    FPacket.reset(CheckAllocated(av_packet_alloc(), "allocating a packet"));
  }

  AVFormatContext* Get() const { return FOutput.get(); }
  bool NeedsGlobalHeader() const { return (FOutput->oformat->flags & AVFMT_GLOBALHEADER) != 0; }

  // `shift` (AV_TIME_BASE units) is added to the timestamp of every packet.
  void WriteHeader(const TFlvParams& params, int64_t shift) {
    FShift = shift;
    for (const auto& [key, value] : params.Metadata)
      Check(av_dict_set(&FOutput->metadata, key.c_str(), value.c_str(), 0), "setting a tag");
    if (!(FOutput->oformat->flags & AVFMT_NOFILE)) {
      Check(avio_open(&FOutput->pb, FPath.c_str(), AVIO_FLAG_WRITE), "opening \"" + FPath + "\" for writing");
    }
    TDictionary options;
    if (!params.WriteDurationInHeader) {
      Check(av_dict_set(options.Address(), "flvflags", "no_duration_filesize", 0), "setting flvflags");
    }
    Check(avformat_write_header(FOutput.get(), options.Address()), "writing the FLV header");
    // avformat_write_header leaves the options it did not use in the dictionary.
    if (options.Count() != 0) {
      Fail("the flv muxer did not accept the flvflags option");
    }
  }

  // Sends `frame` (nullptr: end of stream) to the encoder and writes every
  // packet that comes out.
  void Encode(TOutputStream& stream, const AVFrame* frame) {
    AVCodecContext* encoder = stream.Encoder.get();
    const std::string encoder_name = encoder->codec->name;
    Check(avcodec_send_frame(encoder, frame), "sending a frame to encoder \"" + encoder_name + "\"");
    for (;;) {
      const int result = avcodec_receive_packet(encoder, FPacket.get());
      if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) {
        return;
      }
      Check(result, "encoding with \"" + encoder_name + "\"");
      WritePacket(stream);
    }
  }

  void Finish() {
    Check(av_write_trailer(FOutput.get()), "writing the FLV trailer");
    if (!(FOutput->oformat->flags & AVFMT_NOFILE)) {
      Check(avio_closep(&FOutput->pb), "closing \"" + FPath + "\"");
    }
  }

 private:
  void WritePacket(const TOutputStream& stream) {
    AVPacket* packet = FPacket.get();
    av_packet_rescale_ts(packet, stream.Encoder->time_base, stream.Stream->time_base);
    const int64_t shift = av_rescale_q(FShift + stream.StartShift, av_get_time_base_q(), stream.Stream->time_base);
    if (packet->pts != AV_NOPTS_VALUE) {
      packet->pts += shift;
    }
    if (packet->dts != AV_NOPTS_VALUE) {
      packet->dts += shift;
    }
    packet->stream_index = stream.Stream->index;
    // Takes over the packet's data and leaves it blank for the next one.
    Check(av_interleaved_write_frame(FOutput.get(), packet), "writing a packet");
  }

  std::string FPath;
  TOutputFormatPtr FOutput;
  TPacketPtr FPacket;
  int64_t FShift = 0;
};

// MP3 and AAC encoders give their first packet a negative timestamp to cover
// the priming samples they put in front of the sound. Returns how long that
// lead-in is, in AV_TIME_BASE units.
int64_t PrimingDuration(const std::optional<TOutputStream>& audio) {
  if (!audio) {
    return 0;
  }
  const AVCodecContext* encoder = audio->Encoder.get();
  return av_rescale_q(encoder->initial_padding, encoder->time_base, av_get_time_base_q());
}

// The unfinished stream whose next frame starts first, so packets reach the
// muxer nearly in order and its interleaving queue stays short.
TOutputStream* NextToEncode(std::optional<TOutputStream>& video, std::optional<TOutputStream>& audio) {
  const bool video_due = video && !video->Finished();
  const bool audio_due = audio && !audio->Finished();
  if (video_due && audio_due) {
    auto start = [](const TOutputStream& stream) {
      return stream.NextPts + av_rescale_q(stream.StartShift, av_get_time_base_q(), stream.Encoder->time_base);
    };
    const bool video_first =
        av_compare_ts(start(*video), video->Encoder->time_base, start(*audio), audio->Encoder->time_base) <= 0;
    return video_first ? &*video : &*audio;
  }
  if (video_due) {
    return &*video;
  }
  return audio_due ? &*audio : nullptr;
}

void EncodeNextFrame(TFlvMuxer& muxer, TOutputStream& stream) {
  AVFrame* frame = stream.Frame.get();
  // The encoder may still hold a reference to the previous frame's buffers.
  Check(av_frame_make_writable(frame), "making a frame writable");
  const TFlvParams& params = *stream.Params;
  if (stream.Encoder->codec_type == AVMEDIA_TYPE_VIDEO) {
    const double shared = params.VideoStartSeconds + static_cast<double>(stream.NextPts) * params.FrameRateDen /
                                                         params.FrameRateNum;
    FillVideoFrame(frame, stream.NextPts, params, FlashAt(params, shared));
    frame->pts = stream.NextPts++;
  } else {
    // The last frame may be short; encoders pad it.
    frame->nb_samples = static_cast<int>(
        std::min<int64_t>(AudioFrameSize(stream.Encoder.get()), stream.EndPts - stream.NextPts));
    FillAudioFrame(frame, stream.NextPts, params);
    frame->pts = stream.NextPts;
    stream.NextPts += frame->nb_samples;
  }
  muxer.Encode(stream, frame);
}

}  // namespace

std::string WriteFlv(const TFlvParams& params, const std::string& path) {
  Validate(params);
  TFlvMuxer muxer(path);
  std::optional<TOutputStream> video;
  std::optional<TOutputStream> audio;
  if (params.VideoCodec != TFlvVideoCodec::None) {
    TCodecContextPtr encoder = OpenVideoEncoder(params, muxer.NeedsGlobalHeader());
    TFramePtr frame = AllocateVideoFrame(encoder.get());
    video = AddStream(muxer.Get(), std::move(encoder), std::move(frame), params.DurationSeconds);
    video->Params = &params;
    video->StartShift = std::llround(params.VideoStartSeconds * AV_TIME_BASE);
  }
  if (params.AudioCodec != TFlvAudioCodec::None) {
    TCodecContextPtr encoder = OpenAudioEncoder(params, muxer.NeedsGlobalHeader());
    TFramePtr frame = AllocateAudioFrame(encoder.get());
    audio = AddStream(muxer.Get(), std::move(encoder), std::move(frame), params.DurationSeconds);
    audio->Params = &params;
    audio->StartShift = std::llround(params.AudioStartSeconds * AV_TIME_BASE);
  }
  // Shifting by the priming too puts the first audio packet at
  // StartOffsetSeconds plus the sound's start.
  const int64_t start_offset = std::llround(params.StartOffsetSeconds * AV_TIME_BASE);
  muxer.WriteHeader(params, start_offset + PrimingDuration(audio));
  while (TOutputStream* stream = NextToEncode(video, audio)) {
    EncodeNextFrame(muxer, *stream);
  }
  for (std::optional<TOutputStream>* stream : {&video, &audio}) {
    if (*stream) {
      muxer.Encode(**stream, nullptr);  // drain delayed packets
    }
  }
  muxer.Finish();
  return path;
}

}  // namespace vexmora::flvwriter
