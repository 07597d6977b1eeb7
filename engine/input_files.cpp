// Opening input files and recording what the output side needs from them.
#include <cmath>

#include "engine/conversion_task.h"
#include "engine/ffmpeg_exception.h"
#include "medialib/av_owners.h"
#include "medialib/loader.h"
#include "medialib/logger.h"
#include "medialib/durations.h"
#include "medialib/error_texts.h"
#include "medialib/unicode_io.h"

namespace vexmora {

namespace {

// The forced decoder of one media type, or null; a bad name leaves its text.
const AVCodec* FindDecoder(const std::string& name, AVMediaType type, std::string& error) {
  if (name.empty()) return nullptr;
  const AVCodec* codec = avcodec_find_decoder_by_name(name.c_str());
  if (codec == nullptr)
    error = "Unknown decoder '" + name + "'";
  else if (codec->type != type)
    error = "Invalid decoder type '" + name + "'";
  return codec;
}

// Picture and audio parameters handed to demuxers that need them (raw formats,
// capture devices); others ignore them.
AVDictionary* FormatParameters(const TTaskSettings& settings) {
  AVDictionary* options = nullptr;
  av_dict_set_int(&options, "sample_rate", settings.Faudio_sample_rate, 0);
  av_dict_set_int(&options, "channels", settings.Faudio_channels, 0);
  if (settings.Fframe_rate.num != 0 && settings.Fframe_rate.den != 0) {
    const std::string rate =
        std::to_string(settings.Fframe_rate.num) + "/" + std::to_string(settings.Fframe_rate.den);
    av_dict_set(&options, "framerate", rate.c_str(), 0);
  }
  const int width = settings.Fframe_width + settings.Fframe_padleft + settings.Fframe_padright;
  const int height = settings.Fframe_height + settings.Fframe_padtop + settings.Fframe_padbottom;
  if (width > 0 && height > 0) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    av_dict_set(&options, "video_size", size.c_str(), 0);
  }
  if (settings.Fframe_pix_fmt >= 0)
    av_dict_set(&options, "pixel_format",
                av_get_pix_fmt_name(static_cast<AVPixelFormat>(settings.Fframe_pix_fmt)), 0);
  if (settings.Fvideo_channel != 0) av_dict_set_int(&options, "channel", settings.Fvideo_channel, 0);
  if (!settings.Fvideo_standard.empty())
    av_dict_set(&options, "standard", settings.Fvideo_standard.c_str(), 0);
  return options;
}

}  // namespace

bool TCustomFFmpeg::FailInput(const std::string& message) {
  FLastErrMsg = message;
  Fvideo_channel = 0;
  Fvideo_codec_name.clear();
  Faudio_codec_name.clear();
  Fsubtitle_codec_name.clear();
  return false;
}

bool TCustomFFmpeg::AddInputFile(const std::string& fileName) {
  if (Fnb_input_files >= MAX_FILES) return FailInput("Too many input files");

  const AVInputFormat* forcedFormat = nullptr;
  if (!Flast_asked_format.empty()) {
    forcedFormat = av_find_input_format(Flast_asked_format.c_str());
    Flast_asked_format.clear();
  }
  std::string error;
  const AVCodec* videoDecoder = FindDecoder(Fvideo_codec_name, AVMEDIA_TYPE_VIDEO, error);
  const AVCodec* audioDecoder = FindDecoder(Faudio_codec_name, AVMEDIA_TYPE_AUDIO, error);
  const AVCodec* subtitleDecoder = FindDecoder(Fsubtitle_codec_name, AVMEDIA_TYPE_SUBTITLE, error);
  if (!error.empty()) return FailInput(error);

  // OpenInputFile frees the context when it fails.
  AVFormatContext* opening = avformat_alloc_context();
  if (opening == nullptr) throw FFmpegException("avformat_alloc_context failed");
  if (FOptions) FOptions->ApplyTo(opening, otInputContainer);
  if (videoDecoder != nullptr) opening->video_codec_id = videoDecoder->id;
  if (audioDecoder != nullptr) opening->audio_codec_id = audioDecoder->id;
  if (subtitleDecoder != nullptr) opening->subtitle_codec_id = subtitleDecoder->id;
  opening->flags |= AVFMT_FLAG_NONBLOCK;

  TDictionaryPtr parameters(FormatParameters(*this));
  AVDictionary* rawParameters = parameters.release();
  const int opened = OpenInputFile(&opening, NameToURL(fileName), forcedFormat, &rawParameters);
  parameters.reset(rawParameters);
  if (opened < 0) return FailInput(OpenErrorText(opened, fileName));
  TInputFormatPtr file(opening);
  AVFormatContext* input = file.get();

  if (Fopt_programid != 0)
    for (unsigned i = 0; i < input->nb_programs; ++i)
      if (input->programs[i]->id != Fopt_programid) input->programs[i]->discard = AVDISCARD_ALL;

  int probed = 0;
  {
    TCodecLockGuard guard(CodecLock());
    probed = avformat_find_stream_info(input, nullptr);
  }
  if (probed < 0 && Fverbose >= 0) {
    const std::string message = fileName + ": could not find codec parameters";
    TFFLogger::Instance().Log(this, llVerbose, message);
    return FailInput(message);
  }

  int64_t timestamp = Fstart_time;
  if (input->start_time != AV_NOPTS_VALUE) timestamp += input->start_time;
  const int64_t clipStart = Fstart_time != 0 ? timestamp : AV_NOPTS_VALUE;
  if (Fstart_time != 0) {
    av_seek_frame(input, -1, timestamp, AVSEEK_FLAG_BACKWARD);  // a failed seek reads from where it is
    Fstart_time = 0;
  }

  std::vector<const AVCodec*> forcedDecoders(input->nb_streams, nullptr);
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    AVStream* stream = input->streams[i];
    const AVCodecParameters* codec = stream->codecpar;
    switch (codec->codec_type) {
      case AVMEDIA_TYPE_VIDEO: {
        Fframe_height = codec->height;
        Fframe_width = codec->width;
        AVRational ratio = stream->sample_aspect_ratio.num != 0 ? stream->sample_aspect_ratio
                                                                 : codec->sample_aspect_ratio;
        double aspect = ratio.num != 0 && ratio.den != 0 ? av_q2d(ratio) : 0.0;
        if (Fframe_width * Fframe_height != 0)
          aspect = aspect != 0 ? aspect * Fframe_width / Fframe_height
                               : static_cast<double>(Fframe_width) / Fframe_height;
        else if (aspect == 0)
          aspect = 4.0 / 3.0;
        Fframe_aspect_ratio = static_cast<float>(aspect);
        AspectRatioGiven = false;
        Fframe_pix_fmt = codec->format < 0 ? 0 : codec->format;
        const AVRational rate = stream->r_frame_rate;
        const AVRational average = stream->avg_frame_rate;
        if (Fverbose >= 0 && average.num != 0 && (average.num != rate.num || average.den != rate.den))
          TFFLogger::Instance().Log(
              this, llInfo,
              "Seems stream %u codec frame rate differs from container frame rate: %2.2f (%d/%d) "
              "-> %2.2f (%d/%d)",
              i, av_q2d(average), average.num, average.den, av_q2d(rate), rate.num, rate.den);
        Fframe_rate = rate;
        forcedDecoders[i] = videoDecoder;
        if (Fvideo_disable)
          stream->discard = AVDISCARD_ALL;
        else if (Fvideo_discard != 0)
          stream->discard = static_cast<AVDiscard>(Fvideo_discard);
        break;
      }
      case AVMEDIA_TYPE_AUDIO:
        Fchannel_layout = static_cast<int64_t>(codec->ch_layout.order == AV_CHANNEL_ORDER_NATIVE
                                                   ? codec->ch_layout.u.mask
                                                   : 0);
        Faudio_channels = codec->ch_layout.nb_channels;
        Faudio_sample_rate = codec->sample_rate;
        Faudio_sample_fmt = codec->format;
        forcedDecoders[i] = audioDecoder;
        if (Faudio_disable) stream->discard = AVDISCARD_ALL;
        break;
      case AVMEDIA_TYPE_SUBTITLE:
        forcedDecoders[i] = subtitleDecoder;
        if (Fsubtitle_disable) stream->discard = AVDISCARD_ALL;
        break;
      case AVMEDIA_TYPE_DATA:
      case AVMEDIA_TYPE_ATTACHMENT:
        break;
      default:
        FailInput("invalid codec_type");
        throw FFmpegException("invalid codec_type");
    }
  }

  if (IsPlausibleDuration(input->duration) && input->duration > FTotalOutputDuration)
    FTotalOutputDuration = input->duration;

  Finput_files.push_back(std::move(file));
  Finput_codecs.push_back(std::move(forcedDecoders));
  Finput_files_ts_offset.push_back(Fcopy_ts ? Finput_ts_offset : Finput_ts_offset - timestamp);
  InputClipStarts.push_back(clipStart);
  if (Fverbose >= 0) av_dump_format(input, Fnb_input_files, fileName.c_str(), 0);
  ++Fnb_input_files;
  FailInput("");  // consumes the per-file settings
  return true;
}

void TCustomFFmpeg::CloseInputs() {
  Finput_files.clear();
  Finput_codecs.clear();
  Finput_files_ts_offset.clear();
  InputClipStarts.clear();
  Fnb_input_files = 0;
}

}  // namespace vexmora
