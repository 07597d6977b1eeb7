#include "tests/engine/conversion_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "medialib/loader.h"

namespace vexmora::test {

TMediaSummary Summarize(const std::string& fileName) {
  TMediaSummary summary;
  AVFormatContext* input = nullptr;
  if (avformat_open_input(&input, fileName.c_str(), nullptr, nullptr) < 0) return summary;
  if (avformat_find_stream_info(input, nullptr) < 0) {
    avformat_close_input(&input);
    return summary;
  }
  summary.Opened = true;
  summary.Format = input->iformat->name;
  if (input->duration != AV_NOPTS_VALUE) summary.Duration = static_cast<double>(input->duration) / AV_TIME_BASE;
  std::vector<AVCodecContext*> decoders(input->nb_streams, nullptr);
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    const AVCodecParameters* codec = input->streams[i]->codecpar;
    if (codec->codec_type == AVMEDIA_TYPE_VIDEO && summary.VideoCodec == AV_CODEC_ID_NONE) {
      summary.VideoCodec = codec->codec_id;
      summary.VideoTag = codec->codec_tag;
      summary.Width = codec->width;
      summary.Height = codec->height;
    } else if (codec->codec_type == AVMEDIA_TYPE_AUDIO && summary.AudioCodec == AV_CODEC_ID_NONE) {
      summary.AudioCodec = codec->codec_id;
      summary.SampleRate = codec->sample_rate;
      summary.Channels = codec->ch_layout.nb_channels;
    } else {
      continue;
    }
    const AVCodec* decoder = avcodec_find_decoder(codec->codec_id);
    if (decoder == nullptr) continue;
    decoders[i] = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(decoders[i], codec);
    if (avcodec_open2(decoders[i], decoder, nullptr) < 0) avcodec_free_context(&decoders[i]);
  }
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  int64_t lastVideoDts = INT64_MIN;
  auto drain = [&](AVCodecContext* decoder) {
    while (avcodec_receive_frame(decoder, frame) >= 0) {
      if (decoder->codec_type == AVMEDIA_TYPE_VIDEO) {
        ++summary.VideoFrames;
      } else {
        summary.AudioSamples += frame->nb_samples;
        if (frame->format == AV_SAMPLE_FMT_S16 || frame->format == AV_SAMPLE_FMT_S16P) {
          const int planes = frame->format == AV_SAMPLE_FMT_S16P ? frame->ch_layout.nb_channels : 1;
          const int count = frame->nb_samples * (planes == 1 ? frame->ch_layout.nb_channels : 1);
          for (int p = 0; p < planes; ++p)
            for (int s = 0; s < count; ++s) {
              const int16_t value = reinterpret_cast<const int16_t*>(frame->extended_data[p])[s];
              summary.PeakSample = std::max<int16_t>(summary.PeakSample, static_cast<int16_t>(std::abs(value)));
            }
        }
      }
      av_frame_unref(frame);
    }
  };
  while (av_read_frame(input, packet) >= 0) {
    AVStream* stream = input->streams[packet->stream_index];
    const double time = packet->pts != AV_NOPTS_VALUE ? static_cast<double>(packet->pts) * av_q2d(stream->time_base)
                                                      : -1;
    AVCodecContext* decoder = decoders[static_cast<size_t>(packet->stream_index)];
    if (decoder != nullptr) {
      if (decoder->codec_type == AVMEDIA_TYPE_VIDEO) {
        if (summary.VideoStart < 0 || (time >= 0 && time < summary.VideoStart)) summary.VideoStart = time;
        if (packet->dts != AV_NOPTS_VALUE) {
          if (packet->dts < lastVideoDts) summary.MonotonicVideo = false;
          lastVideoDts = packet->dts;
        }
      } else if (summary.AudioStart < 0 || (time >= 0 && time < summary.AudioStart)) {
        summary.AudioStart = time;
      }
      if (avcodec_send_packet(decoder, packet) >= 0) drain(decoder);
    }
    av_packet_unref(packet);
  }
  for (AVCodecContext*& decoder : decoders) {
    if (decoder == nullptr) continue;
    avcodec_send_packet(decoder, nullptr);
    drain(decoder);
    avcodec_free_context(&decoder);
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  avformat_close_input(&input);
  return summary;
}

TConversion Convert(TCustomFFmpeg& task, const std::vector<std::string>& inputs,
                    const std::string& output, const std::function<void(TCustomFFmpeg&)>& configure,
                    bool join) {
  TConversion result;
  EXPECT_TRUE(TFFmpegLoader::Instance().Load(ConverterLibraries));
  task.ResetTask();
  task.Fverbose = -1;
  for (const std::string& input : inputs) {
    if (!task.AddInputFile(input)) {
      result.Message = task.LastErrMsg();
      return result;
    }
  }
  if (configure) configure(task);
  if (task.AddOutputFile(output, join) < 0) {
    result.Message = task.LastErrMsg();
    return result;
  }
  task.FOnProgress = [&result](TCustomFFmpeg*, int fileIndex, int, int, float, float, int64_t, int64_t, int64_t) {
    result.ProgressFileIndexes.push_back(fileIndex);
  };
  task.FOnTerminate = [&result](TCustomFFmpeg*) { ++result.Terminations; };
  result.Started = true;
  task.StartConvert(false);
  result.Finished = task.Finished();
  result.Fatal = task.FatalException();
  result.Message = task.FatalMessage();
  task.FOnProgress = nullptr;
  task.FOnTerminate = nullptr;
  return result;
}

}  // namespace vexmora::test
