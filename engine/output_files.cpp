// Creating output containers and their streams from the current settings.
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "engine/conversion_task.h"
#include "engine/ffmpeg_exception.h"
#include "engine/video_limits.h"
#include "engine/option_forms.h"
#include "medialib/logger.h"
#include "medialib/durations.h"
#include "medialib/error_texts.h"
#include "medialib/file_size_and_dates.h"
#include "medialib/unicode_io.h"

namespace vexmora {

namespace {

// The sample aspect ratio that shows `width` x `height` at `displayAspect`.
AVRational SampleAspect(float displayAspect, int width, int height) {
  // 720x576 shown at 16:9 gives 1.7778 * 576 / 720 = 1.4222, which is 64:45. Without a size the
  // frame counts as 4:3, which also avoids dividing by zero.
  const double ratio = width * height != 0 ? displayAspect * height / width : displayAspect * 3.0 / 4.0;
  return av_d2q(ratio, 255);
}

// The codec may be null, for a copied stream or when no encoder was found. The context then has no
// media type of its own, so it is set by hand here.
TCodecContextPtr NewCodecContext(const AVCodec* codec, AVMediaType type) {
  TCodecContextPtr context(avcodec_alloc_context3(codec));
  if (!context) throw FFmpegException("avcodec_alloc_context failed");
  context->codec_type = type;
  return context;
}

// The container owns the stream and frees it with itself; callers must not free the pointer.
AVStream* NewStream(AVFormatContext* container) {
  AVStream* stream = avformat_new_stream(container, nullptr);
  if (stream == nullptr) throw FFmpegException("Could not alloc stream");
  return stream;
}

// The supported frame rate nearest to `rate`.
AVRational NearestFrameRate(const AVCodec* codec, AVRational rate) {
  // A codec without a list sets no limit on the rate, so the wanted one is kept.
  if (codec == nullptr || codec->supported_framerates == nullptr) return rate;
  const int index = av_find_nearest_q_idx(rate, codec->supported_framerates);
  return codec->supported_framerates[index];
}

// Keeps the wanted format when the encoder lists it or has no list; otherwise the encoder's first
// listed format replaces it without an error. The list ends at AV_PIX_FMT_NONE.
int SupportedPixelFormat(const AVCodec* codec, int wanted) {
  if (codec == nullptr || codec->pix_fmts == nullptr) return wanted;
  for (const AVPixelFormat* format = codec->pix_fmts; *format != AV_PIX_FMT_NONE; ++format)
    if (*format == wanted) return wanted;
  return codec->pix_fmts[0];
}

// Works like SupportedPixelFormat: an encoder that lists only planar float gets planar float even
// when 16-bit samples were asked for.
int SupportedSampleFormat(const AVCodec* codec, int wanted) {
  if (codec == nullptr || codec->sample_fmts == nullptr) return wanted;
  for (const AVSampleFormat* format = codec->sample_fmts; *format != AV_SAMPLE_FMT_NONE; ++format)
    if (*format == wanted) return wanted;
  return codec->sample_fmts[0];
}

// Subtitles are text or pictures; an encoder makes only one of the two.
bool SameSubtitleKind(AVCodecID source, AVCodecID target) {
  const AVCodecDescriptor* from = avcodec_descriptor_get(source);
  const AVCodecDescriptor* to = avcodec_descriptor_get(target);
  const int kinds = AV_CODEC_PROP_TEXT_SUB | AV_CODEC_PROP_BITMAP_SUB;
  // The three-way AND leaves a bit only when both codecs share a kind. SubRip and ASS are both
  // text and match; SubRip and DVD subtitles do not. An unknown codec has no descriptor and never
  // matches.
  return from != nullptr && to != nullptr && (from->props & to->props & kinds) != 0;
}

// The container's own codec needs no query. For the others only an exact 1 counts, because the
// query can also answer with a negative error code, which a plain truth test would take for yes.
bool CanEncodeSubtitlesAs(const AVOutputFormat* format, AVCodecID source, AVCodecID target) {
  return target != AV_CODEC_ID_NONE && avcodec_find_encoder(target) != nullptr && SameSubtitleKind(source, target) &&
         (target == format->subtitle_codec || avformat_query_codec(format, target, FF_COMPLIANCE_NORMAL) == 1);
}

// The subtitle codec an output of `format` gets for subtitles of `source`:
// the container's own when it is of the same kind (text or pictures), else
// the first one of that kind the container takes; none when it takes none.
// Without a source (no input yet) the container's own.
AVCodecID SubtitleCodecFor(const AVOutputFormat* format, AVCodecID source) {
  if (source == AV_CODEC_ID_NONE) return format->subtitle_codec;
  // The order decides: the first candidate that passes wins. Text codecs come before picture
  // codecs, but a source can only match its own kind.
  static const AVCodecID candidates[] = {AV_CODEC_ID_MOV_TEXT, AV_CODEC_ID_ASS, AV_CODEC_ID_SUBRIP,
                                         AV_CODEC_ID_WEBVTT, AV_CODEC_ID_DVD_SUBTITLE, AV_CODEC_ID_DVB_SUBTITLE};
  if (CanEncodeSubtitlesAs(format, source, format->subtitle_codec)) return format->subtitle_codec;
  for (const AVCodecID candidate : candidates)
    if (CanEncodeSubtitlesAs(format, source, candidate)) return candidate;
  return AV_CODEC_ID_NONE;
}

// The language is emptied after use, so that it marks this one stream and not the next one made.
void SetLanguage(AVStream* stream, std::string& language) {
  if (!language.empty()) av_dict_set(&stream->metadata, "language", language.c_str(), 0);
  language.clear();
}

}  // namespace

// The lookup by name covers every media type, so an audio encoder named for a video stream is
// found and has to be refused by its type.
const AVCodec* TCustomFFmpeg::FindEncoder(const std::string& name, AVMediaType type) {
  const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
  if (codec == nullptr) throw FFmpegException("Unknown encoder '" + name + "'");
  if (codec->type != type) throw FFmpegException("Invalid encoder type '" + name + "'");
  return codec;
}

// Builds one video stream from the settings gathered so far: it adds the stream to the container,
// picks the encoder, then fills the encoder context. The settings that belong to a single stream
// are used up on the way, so the next stream starts without them. Errors leave as exceptions,
// which AddOutputFile turns into a message.
std::unique_ptr<TOutputStreamSetup> TCustomFFmpeg::NewVideoStream(TOutputContainer& output) {
  auto setup = std::make_unique<TOutputStreamSetup>();
  try {
    AVStream* stream = NewStream(output.ctx.get());
    // The filters go to this stream alone; the clear makes sure the moved-from list is empty for
    // the next one.
    setup->bitstream_filters = std::move(Fvideo_bitstream_filters);
    Fvideo_bitstream_filters.clear();
    const AVCodec* codec = nullptr;
    if (!Fvideo_stream_copy) {
      // Without a name the encoder is guessed from the container and the file name. Only an
      // encoder asked for by name is recorded as forced.
      codec = Fvideo_codec_name.empty()
                  ? avcodec_find_encoder(av_guess_codec(output.ctx->oformat, nullptr,
                                                        output.ctx->url, nullptr, AVMEDIA_TYPE_VIDEO))
                  : FindEncoder(Fvideo_codec_name, AVMEDIA_TYPE_VIDEO);
      if (!Fvideo_codec_name.empty()) setup->forced = codec;
    }
    setup->enc = NewCodecContext(codec, AVMEDIA_TYPE_VIDEO);
    AVCodecContext* enc = setup->enc.get();
    enc->thread_count = Fthread_count;
    if (Fvideo_codec_tag != 0) enc->codec_tag = Fvideo_codec_tag;
    // The template gets the header flags too: recorded options copied from
    // it later must not take them away again.
    AVCodecContext* videoTemplate = FOptions ? FOptions->avcodec_opts(0) : nullptr;
    const bool wantsGlobal = (output.ctx->oformat->flags & AVFMT_GLOBALHEADER) != 0;
    // Fvideo_global_header works as two bits: 1 asks for global headers, 2 for local ones, 3 for
    // both. With 0 the container's own flag decides.
    if ((Fvideo_global_header & 1) != 0 || (Fvideo_global_header == 0 && wantsGlobal)) {
      enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
      if (videoTemplate != nullptr) videoTemplate->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if ((Fvideo_global_header & 2) != 0) {
      enc->flags2 |= AV_CODEC_FLAG2_LOCAL_HEADER;
      if (videoTemplate != nullptr) videoTemplate->flags2 |= AV_CODEC_FLAG2_LOCAL_HEADER;
    }

    if (Fvideo_stream_copy) {
      setup->copy = true;
      enc->sample_aspect_ratio = stream->sample_aspect_ratio =
          SampleAspect(Fframe_aspect_ratio, Fframe_width, Fframe_height);
    } else {
      enc->codec_id = codec != nullptr ? codec->id : AV_CODEC_ID_NONE;
      // The recorded options go in before the rate, size, aspect and pixel format, so the values
      // assigned below win over them.
      if (FOptions) FOptions->ApplyTo(enc, otVideoEncoder);
      AVRational rate = Fframe_rate.num != 0 ? Fframe_rate : AVRational{25, 1};
      // Fforce_fps keeps the asked rate even when the encoder does not list it.
      if (!Fforce_fps) rate = NearestFrameRate(codec, rate);
      enc->framerate = rate;
      // The time base is one frame long: a rate of 25/1 gives 1/25.
      enc->time_base = av_inv_q(rate);
      // The encoder sees the padded frame: 640 pixels with 8 on each side make 656.
      enc->width = Fframe_width + Fframe_padleft + Fframe_padright;
      enc->height = Fframe_height + Fframe_padtop + Fframe_padbottom;
      // The aspect is the picture's; the pads add pixels of the same shape.
      for (const std::string& problem : {VideoRateProblem(rate), PictureSizeProblem(enc->width, enc->height)})
        if (!problem.empty()) throw FFmpegException(problem);
      enc->sample_aspect_ratio = stream->sample_aspect_ratio =
          SampleAspect(Fframe_aspect_ratio, Fframe_width, Fframe_height);
      enc->pix_fmt = static_cast<AVPixelFormat>(SupportedPixelFormat(codec, Fframe_pix_fmt));
      // A group size of 0 makes every picture an intra picture.
      if (Fintra_only) enc->gop_size = 0;
      if (Fvideo_qscale != 0 || Fsame_quality) {
        enc->flags |= AV_CODEC_FLAG_QSCALE;
        // The library counts quality in lambda units, 118 to one quantiser step, so a scale of 5
        // becomes 590.
        enc->global_quality = static_cast<int>(FF_QP2LAMBDA * Fvideo_qscale);
      }
      if (Fintra_matrix) {
        // The codec context frees this matrix itself, so it must come from av_malloc and cannot
        // point into the settings. The inter matrix and the rate overrides below follow the same
        // rule.
        enc->intra_matrix = static_cast<uint16_t*>(av_malloc(sizeof(uint16_t) * 64));
        std::memcpy(enc->intra_matrix, Fintra_matrix->data(), sizeof(uint16_t) * 64);
      }
      if (Finter_matrix) {
        enc->inter_matrix = static_cast<uint16_t*>(av_malloc(sizeof(uint16_t) * 64));
        std::memcpy(enc->inter_matrix, Finter_matrix->data(), sizeof(uint16_t) * 64);
      }
      if (!Fvideo_rc_override_string.empty()) {
        // A malformed text throws here, before the context has been given an array or a count.
        const auto overrides = ParseRcOverride(Fvideo_rc_override_string);
        enc->rc_override = static_cast<RcOverride*>(av_malloc_array(overrides.size(), sizeof(RcOverride)));
        enc->rc_override_count = static_cast<int>(overrides.size());
        for (size_t i = 0; i < overrides.size(); ++i)
          enc->rc_override[i] = {overrides[i].StartFrame, overrides[i].EndFrame, overrides[i].QScale,
                                 overrides[i].QualityFactor};
      }
      // When no start level was set, the rate buffer starts three quarters full: a size of 1000000
      // gives 750000.
      if (enc->rc_initial_buffer_occupancy == 0)
        enc->rc_initial_buffer_occupancy = enc->rc_buffer_size * 3 / 4;
      // The setting is in bits, while the encoder takes the distance from 8: 8 becomes 0 and 10
      // becomes 2.
      enc->intra_dc_precision = Fintra_dc_precision - 8;
      if (Fdo_psnr) enc->flags |= AV_CODEC_FLAG_PSNR;
      if (Fdo_pass == 1) enc->flags |= AV_CODEC_FLAG_PASS1;
      if (Fdo_pass == 2) enc->flags |= AV_CODEC_FLAG_PASS2;
    }
    SetLanguage(stream, Fvideo_language);
  } catch (...) {
    // The encoder name is dropped on failure too, so that it does not carry over to the next
    // stream.
    Fvideo_codec_name.clear();
    throw;
  }
  // Reached only on success: the next video stream is again enabled, encoded and without a named
  // encoder.
  Fvideo_disable = false;
  Fvideo_codec_name.clear();
  Fvideo_stream_copy = false;
  return setup;
}

// Follows the same path as NewVideoStream, with sample format, channels and sample rate in place
// of the picture settings. On failure it drops the pending language as well as the encoder name.
std::unique_ptr<TOutputStreamSetup> TCustomFFmpeg::NewAudioStream(TOutputContainer& output) {
  auto setup = std::make_unique<TOutputStreamSetup>();
  try {
    AVStream* stream = NewStream(output.ctx.get());
    setup->bitstream_filters = std::move(Faudio_bitstream_filters);
    Faudio_bitstream_filters.clear();
    const AVCodec* codec = nullptr;
    if (!Faudio_stream_copy) {
      codec = Faudio_codec_name.empty()
                  ? avcodec_find_encoder(av_guess_codec(output.ctx->oformat, nullptr,
                                                        output.ctx->url, nullptr, AVMEDIA_TYPE_AUDIO))
                  : FindEncoder(Faudio_codec_name, AVMEDIA_TYPE_AUDIO);
      if (!Faudio_codec_name.empty()) setup->forced = codec;
    }
    setup->enc = NewCodecContext(codec, AVMEDIA_TYPE_AUDIO);
    AVCodecContext* enc = setup->enc.get();
    enc->thread_count = Fthread_count;
    if (Faudio_codec_tag != 0) enc->codec_tag = Faudio_codec_tag;
    if ((output.ctx->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
      enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
      // The audio template gets the flag for the same reason as the video one: options copied from
      // it later must not remove it.
      if (FOptions) FOptions->avcodec_opts(1)->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }

    if (Faudio_stream_copy) {
      setup->copy = true;
      av_channel_layout_default(&enc->ch_layout, Faudio_channels);
    } else {
      enc->codec_id = codec != nullptr ? codec->id : AV_CODEC_ID_NONE;
      if (FOptions) FOptions->ApplyTo(enc, otAudioEncoder);
      // Values of -99999 and below leave the quality scale off; 0 counts as a real setting.
      if (Faudio_qscale > -99999.0f) {
        enc->flags |= AV_CODEC_FLAG_QSCALE;
        enc->global_quality = static_cast<int>(FF_QP2LAMBDA * Faudio_qscale);
      }
      // ApplyTo may already have set a layout, so the old one is released before the new one is
      // written.
      av_channel_layout_uninit(&enc->ch_layout);
      AVChannelLayout layout{};
      av_channel_layout_from_mask(&layout, static_cast<uint64_t>(Fchannel_layout));
      // The mask is used only when it agrees with the channel count. A stereo mask with 6 channels
      // gives 2 against 6, so the default layout for 6 channels is taken.
      if (Fchannel_layout == 0 || layout.nb_channels != Faudio_channels)
        av_channel_layout_default(&layout, Faudio_channels);
      av_channel_layout_copy(&enc->ch_layout, &layout);
      av_channel_layout_uninit(&layout);
      enc->sample_fmt = static_cast<AVSampleFormat>(SupportedSampleFormat(codec, Faudio_sample_fmt));
    }
    enc->sample_rate = Faudio_sample_rate;
    // One tick is one sample: 48000 Hz gives 1/48000.
    enc->time_base = {1, Faudio_sample_rate};
    SetLanguage(stream, Faudio_language);
  } catch (...) {
    Faudio_codec_name.clear();
    Faudio_language.clear();
    throw;
  }
  Faudio_disable = false;
  Faudio_codec_name.clear();
  Faudio_stream_copy = false;
  return setup;
}

// Follows the same path as the other two, but without a named encoder the codec depends on the
// input's subtitles as well as on the container, since text cannot become pictures here.
std::unique_ptr<TOutputStreamSetup> TCustomFFmpeg::NewSubtitleStream(TOutputContainer& output) {
  auto setup = std::make_unique<TOutputStreamSetup>();
  try {
    AVStream* stream = NewStream(output.ctx.get());
    setup->bitstream_filters = std::move(Fsubtitle_bitstream_filters);
    Fsubtitle_bitstream_filters.clear();
    const AVCodec* codec = nullptr;
    if (!Fsubtitle_stream_copy && !Fsubtitle_codec_name.empty()) {
      codec = FindEncoder(Fsubtitle_codec_name, AVMEDIA_TYPE_SUBTITLE);
      setup->forced = codec;
    } else if (!Fsubtitle_stream_copy) {
      // SubtitleCodecFor may return no codec; the lookup then gives null and the context is made
      // without an encoder.
      codec = avcodec_find_encoder(SubtitleCodecFor(output.ctx->oformat, InputSubtitleCodec()));
    }
    setup->enc = NewCodecContext(codec, AVMEDIA_TYPE_SUBTITLE);
    setup->enc->time_base = AV_TIME_BASE_Q;  // subtitles carry their times in microseconds
    if (Fsubtitle_codec_tag != 0) setup->enc->codec_tag = Fsubtitle_codec_tag;
    if (Fsubtitle_stream_copy) {
      setup->copy = true;
    } else if (FOptions) {
      FOptions->ApplyTo(setup->enc.get(), otSubtitleEncoder);
    }
    SetLanguage(stream, Fsubtitle_language);
  } catch (...) {
    Fsubtitle_codec_name.clear();
    throw;
  }
  Fsubtitle_disable = false;
  Fsubtitle_codec_name.clear();
  Fsubtitle_stream_copy = false;
  return setup;
}

// Returns the codec of the first subtitle stream, in the order of the inputs. DecideOutputStreams
// and NewSubtitleStream both ask here, so they judge by the same source.
AVCodecID TCustomFFmpeg::InputSubtitleCodec() const {
  for (const auto& input : Finput_files)
    for (unsigned i = 0; i < input->nb_streams; ++i)
      if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE) return input->streams[i]->codecpar->codec_id;
  return AV_CODEC_ID_NONE;
}

// Narrows the choice in three steps: what the container or the settings call for, what the inputs
// hold, and what is disabled. It changes no settings; the answers go out through the three
// references.
void TCustomFFmpeg::DecideOutputStreams(const AVOutputFormat* format, bool join, bool& video,
                                        bool& audio, bool& subtitle) const {
  // Audio containers such as MP3 and FLAC name PNG as their video codec, for a
  // cover picture; that is no reason to turn a film into a picture stream.
  const bool defaultVideo = format->video_codec != AV_CODEC_ID_NONE && format->video_codec != AV_CODEC_ID_PNG;
  video = Fvideo_stream_copy || defaultVideo || !Fvideo_codec_name.empty();
  audio = Faudio_stream_copy || format->audio_codec != AV_CODEC_ID_NONE || !Faudio_codec_name.empty();
  const AVCodecID inputSubtitle = InputSubtitleCodec();
  // Subtitles become a kind the container takes, or stay out with a word.
  const bool ownSubtitleCodec = !Fsubtitle_stream_copy && Fsubtitle_codec_name.empty();
  const AVCodecID subtitleCodec = SubtitleCodecFor(format, inputSubtitle);
  // A copied stream or a named encoder counts as wanted even when no fitting codec was found for
  // the container.
  subtitle = Fsubtitle_stream_copy || !Fsubtitle_codec_name.empty() || subtitleCodec != AV_CODEC_ID_NONE;
  // Without inputs there is nothing to check against, and the first step stands.
  if (!Finput_files.empty()) {
    // A join has sound (pictures) when any input has: the inputs without get
    // silence (a black picture). Copied streams have nothing to fill with,
    // and subtitles are not filled: those follow the first input.
    bool hasVideo = false, hasAudio = false, hasSubtitle = false;
    for (size_t f = 0; f < Finput_files.size(); ++f) {
      // Outside a join every input counts as first. In a join whose video is copied, pictures
      // found only in the second input do not give the output a video stream.
      const bool first = !join || f == 0;
      for (unsigned i = 0; i < Finput_files[f]->nb_streams; ++i) {
        const AVMediaType type = Finput_files[f]->streams[i]->codecpar->codec_type;
        hasVideo = hasVideo || (type == AVMEDIA_TYPE_VIDEO && (first || !Fvideo_stream_copy));
        hasAudio = hasAudio || (type == AVMEDIA_TYPE_AUDIO && (first || !Faudio_stream_copy));
        hasSubtitle = hasSubtitle || (type == AVMEDIA_TYPE_SUBTITLE && first);
      }
    }
    video = video && hasVideo;
    audio = audio && hasAudio;
    subtitle = subtitle && hasSubtitle;
  }
  video = video && !Fvideo_disable;
  audio = audio && !Faudio_disable;
  // The warning is for subtitles that exist, were not disabled and had no copy or encoder asked
  // for; in the other cases leaving them out needs no explanation.
  if (inputSubtitle != AV_CODEC_ID_NONE && !Fsubtitle_disable && ownSubtitleCodec && subtitleCodec == AV_CODEC_ID_NONE)
    TFFLogger::Instance().Log(this, llWarning, "The subtitles are left out: the output format '%s' cannot carry them",
                              format->name);
  subtitle = subtitle && !Fsubtitle_disable;
}

// Keeps the message for the caller and returns -1, so that AddOutputFile can fail in one
// statement. `appended` is the entry already put into Foutput_files, or null before that point. It
// has to be taken out, because its container is still owned by the failing call and is destroyed
// when that call returns.
int TCustomFFmpeg::FailOutput(const std::string& message, TOutputContainer* appended) {
  FLastErrMsg = message;
  if (appended != nullptr) {
    std::erase(Foutput_files, appended);
    Fnb_output_files = static_cast<int>(Foutput_files.size());
  }
  return -1;
}

// Creates a container with its streams, opens the file and returns the new number of outputs. Most
// failures return -1 with the text in FLastErrMsg; running out of memory for the container throws
// instead.
int TCustomFFmpeg::AddOutputFile(const std::string& fileName, bool AJoin) {
  // After a join all places in Foutput_files belong to the one shared output, so no second file
  // can be added.
  if (FJoinMode) return FailOutput("Cannot join more than one output file.", nullptr);
  if (Fnb_output_files >= MAX_FILES) return FailOutput("Too many output files", nullptr);
  FEnableFilter = !Fvfilters.empty();

  auto container = std::make_unique<TOutputContainer>();
  const char* forced = Flast_asked_format.empty() ? nullptr : Flast_asked_format.c_str();
  AVFormatContext* allocatedContext = nullptr;
  // Without a forced format the library chooses one by the file name.
  const int allocated = avformat_alloc_output_context2(&allocatedContext, nullptr, forced, fileName.c_str());
  container->ctx.reset(allocatedContext);
  if (!container->ctx) {
    if (allocated == AVERROR(ENOMEM)) throw FFmpegException("avformat_alloc_context failed");
    if (forced != nullptr)
      return FailOutput("Requested output format '" + Flast_asked_format +
                            "' is not a suitable output format",
                        nullptr);
    return FailOutput("Unable to find a suitable output format for '" + fileName + "'", nullptr);
  }
  // The format was asked for this output only; the next one is chosen afresh.
  Flast_asked_format.clear();
  AVFormatContext* output = container->ctx.get();

  const bool join = AJoin && Fnb_input_files > 1;
  // Joined inputs each keep their shape inside the output's frame, whose
  // pixels are square unless an aspect was given for the output.
  if (join && !AspectRatioGiven && Fframe_width > 0 && Fframe_height > 0)
    Fframe_aspect_ratio = static_cast<float>(Fframe_width) / static_cast<float>(Fframe_height);
  bool video = false, audio = false, subtitle = false;
  DecideOutputStreams(output->oformat, join, video, audio, subtitle);
  const std::pair<bool, const char*> kinds[] = {
      {video, "new_video_stream fail: "}, {audio, "new_audio_stream fail: "},
      {subtitle, "new_subtitle_stream fail: "}};
  // Streams are created in the order video, audio, subtitle, which also fixes their indexes in the
  // container.
  for (int kind = 0; kind < 3; ++kind) {
    if (!kinds[kind].first) continue;
    try {
      container->streams.push_back(kind == 0   ? NewVideoStream(*container)
                                   : kind == 1 ? NewAudioStream(*container)
                                               : NewSubtitleStream(*container));
    } catch (const std::exception& error) {
      // The container is not in Foutput_files yet, so there is no entry to take out; it goes away
      // with its unique_ptr, streams included.
      return FailOutput(kinds[kind].second + std::string(error.what()), nullptr);
    }
  }

  if (Frec_timestamp != 0) {
    // Muxers read the recording date as an ISO 8601 time in UTC.
    const std::time_t seconds = static_cast<std::time_t>(Frec_timestamp);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char date[32];
    std::strftime(date, sizeof(date), "%Y-%m-%dT%H:%M:%S.000000Z", &utc);
    av_dict_set(&output->metadata, "creation_time", date, 0);
  }
  // A later av_dict_set replaces an earlier value. Going backwards, the entry nearest the front
  // wins when a key occurs twice, and a "creation_time" given here replaces the date set above.
  for (auto pair = Fmetadata.rbegin(); pair != Fmetadata.rend(); ++pair)
    av_dict_set(&output->metadata, pair->first.c_str(), pair->second.c_str(), 0);
  Fmetadata.clear();

  TOutputContainer* entry = container.get();
  // From here until the container is handed over below, each failure has to pass `entry`, or the
  // list would keep a pointer to a destroyed object.
  Foutput_files.push_back(entry);
  Fnb_output_files = static_cast<int>(Foutput_files.size());

  // Formats that write one file per picture need a number pattern in the name, such as
  // "img%03d.png".
  if ((output->oformat->flags & AVFMT_NEEDNUMBER) != 0 &&
      av_filename_number_test(fileName.c_str()) == 0)
    return FailOutput(OpenErrorText(AVERROR(EDOM), fileName), entry);
  // Formats with AVFMT_NOFILE do their own input and output, so nothing is opened for them.
  // opened_file then stays unset, and CloseOutputs does not delete anything by that name.
  if ((output->oformat->flags & AVFMT_NOFILE) == 0) {
    if (OpenOutputFile(output, NameToURL(fileName)) < 0)
      return FailOutput("Could not open '" + fileName + "'", entry);
    container->opened_file = true;
  }
  // The setting is in seconds, the field in microseconds: 0.5 becomes 500000.
  output->max_delay = static_cast<int>(Fmux_max_delay * 1000000);
  // The preload and the loop count are the muxer's own options now, where it has them.
  if (output->priv_data != nullptr) {
    // A muxer without one of these options answers with an error code, which is ignored on purpose
    // of trying them on every muxer.
    av_opt_set_int(output->priv_data, "preload", static_cast<int64_t>(Fmux_preload * 1000000), 0);
    av_opt_set_int(output->priv_data, "loop", Floop_output, 0);
    // Files that play while they arrive: the MP4 family puts its index in
    // front of the media, FLV lists its key frames for players that seek
    // before the whole file has loaded.
    av_opt_set(output->priv_data, "movflags", "+faststart", 0);
    av_opt_set(output->priv_data, "flvflags", "+add_keyframe_index", 0);
  }
  if (FOptions) {
    // The recorded options come after the defaults above, so they can replace them.
    FOptions->ApplyTo(output, otOutputContainer);
    FOptions->ApplyMuxerOptionsTo(output);
  }

  // Ownership moves only now, when nothing can fail any more. The object itself stays where it is,
  // so the pointer in Foutput_files remains valid.
  Foutput_containers.push_back(std::move(container));
  if (join) EnterJoinMode();
  return Fnb_output_files;
}

// Adds a stream to the output created last, from the settings of the moment. Unlike in
// AddOutputFile, errors from the New...Stream methods pass through to the caller as exceptions.
void TCustomFFmpeg::AddNewOutputStream(AVMediaType type) {
  if (Fnb_output_files == 0) throw FFmpegException("At least one output file must be specified");
  TOutputContainer& output = *Foutput_files.back();
  if (type == AVMEDIA_TYPE_VIDEO)
    output.streams.push_back(NewVideoStream(output));
  else if (type == AVMEDIA_TYPE_AUDIO)
    output.streams.push_back(NewAudioStream(output));
  else
    output.streams.push_back(NewSubtitleStream(output));
}

// Makes one output serve all inputs. Foutput_files is filled up with the same pointer until there
// is one entry per input: 3 inputs give 3 equal entries and an output count of 3, although there
// is one container.
void TCustomFFmpeg::EnterJoinMode() {
  FJoinMode = true;
  int64_t total = 0;
  // Inputs without a plausible duration are left out of the sum; -1 says that none was known.
  for (const TInputFormatPtr& input : Finput_files)
    if (IsPlausibleDuration(input->duration)) total += input->duration;
  FTotalOutputDuration = total == 0 ? -1 : total;
  TOutputContainer* shared = Foutput_files.back();
  while (static_cast<int>(Foutput_files.size()) < Fnb_input_files) Foutput_files.push_back(shared);
  Fnb_output_files = static_cast<int>(Foutput_files.size());
}

// Goes through the owning list, not Foutput_files, where a joined output stands several times and
// would be closed more than once.
void TCustomFFmpeg::CloseOutputs() {
  for (auto& container : Foutput_containers) {
    AVFormatContext* output = container->ctx.get();
    // The name is copied first, because the url belongs to the context that is freed below.
    const std::string fileName = output->url != nullptr ? URLToName(output->url) : "";
    // The encoder setups go before the container they were made for, and both before the file is
    // measured and perhaps removed.
    container->streams.clear();
    container->ctx.reset();
    // An empty output, or one the run found holds nothing, is removed; only
    // files, never a device or a pipe the output was written to.
    std::error_code error;
    if (container->opened_file && (container->remove_file || GetFileSize(fileName) == 0) &&
        std::filesystem::is_regular_file(fileName, error))
      std::filesystem::remove(fileName, error);
  }
  Foutput_containers.clear();
  // These pointers do not own anything and would dangle after the line above, so the list and its
  // count are emptied with the containers.
  Foutput_files.clear();
  Fnb_output_files = 0;
}

}  // namespace vexmora
