#include "tests/engine/conversion_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "medialib/loader.h"
#include "tests/fixtures/flv_fixtures.h"
#include "medialib/av_owners.h"

namespace vexmora::test {

std::unique_ptr<TTempDir> ConversionTest::Folder;
std::string ConversionTest::Flv1Mp3;
std::string ConversionTest::H264Aac;

void ConversionTest::SetUpTestSuite() {
  Folder = std::make_unique<TTempDir>();
  Flv1Mp3 = WriteFlvFixture(TFlvFixture::Flv1Mp3, Folder->Path());
  H264Aac = WriteFlvFixture(TFlvFixture::H264Aac, Folder->Path());
}

void ConversionTest::TearDownTestSuite() { Folder.reset(); }

TMediaSummary Summarize(const std::string& fileName) {
  TMediaSummary summary;
  AVFormatContext* input = nullptr;
  if (avformat_open_input(&input, fileName.c_str(), nullptr, nullptr) < 0) return summary;
  const TFormatInputPtr ownedInput(input);
  if (avformat_find_stream_info(input, nullptr) < 0) return summary;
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
  const TPacketPtr ownedPacket(av_packet_alloc());
  const TFramePtr ownedFrame(av_frame_alloc());
  AVPacket* packet = ownedPacket.get();
  AVFrame* frame = ownedFrame.get();
  int64_t lastVideoDts = INT64_MIN;
  auto drain = [&](AVCodecContext* decoder) {
    while (avcodec_receive_frame(decoder, frame) >= 0) {
      if (decoder->codec_type == AVMEDIA_TYPE_VIDEO) {
        ++summary.VideoFrames;
        if (frame->width != summary.Width || frame->height != summary.Height) ++summary.OtherSizedPictures;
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
      (decoder->codec_type == AVMEDIA_TYPE_VIDEO ? summary.VideoBytes : summary.AudioBytes) += packet->size;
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
  return summary;
}

double TPicture::MeanY(int fromRow, int toRow) const {
  double sum = 0;
  for (int row = fromRow; row < toRow; ++row)
    for (int column = 0; column < Width; ++column) sum += Y[static_cast<size_t>(row * Width + column)];
  return sum / (static_cast<double>(toRow - fromRow) * Width);
}

TPicture DecodePicture(const std::string& fileName, int index) {
  TPicture picture;
  AVFormatContext* input = nullptr;
  if (avformat_open_input(&input, fileName.c_str(), nullptr, nullptr) < 0) return picture;
  const TFormatInputPtr ownedInput(input);
  avformat_find_stream_info(input, nullptr);
  const int stream = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (stream < 0) return picture;
  const AVCodecParameters* codec = input->streams[stream]->codecpar;
  const AVCodec* decoder = avcodec_find_decoder(codec->codec_id);
  AVCodecContext* context = avcodec_alloc_context3(decoder);
  avcodec_parameters_to_context(context, codec);
  avcodec_open2(context, decoder, nullptr);
  const TPacketPtr ownedPacket(av_packet_alloc());
  const TFramePtr ownedFrame(av_frame_alloc());
  AVPacket* packet = ownedPacket.get();
  AVFrame* frame = ownedFrame.get();
  int seen = 0;
  bool done = false;
  auto take = [&] {
    while (!done && avcodec_receive_frame(context, frame) >= 0) {
      if (seen++ == index) {
        picture.Width = frame->width;
        picture.Height = frame->height;
        const int chromaWidth = (frame->width + 1) / 2, chromaHeight = (frame->height + 1) / 2;
        picture.Y.resize(static_cast<size_t>(frame->width * frame->height));
        picture.U.resize(static_cast<size_t>(chromaWidth * chromaHeight));
        picture.V.resize(picture.U.size());
        uint8_t* planes[4] = {picture.Y.data(), picture.U.data(), picture.V.data(), nullptr};
        int lines[4] = {frame->width, chromaWidth, chromaWidth, 0};
        const TSwsPtr scaler(sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                            frame->width, frame->height, AV_PIX_FMT_YUV420P, SWS_POINT, nullptr,
                                            nullptr, nullptr));
        sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, lines);
        done = true;
      }
      av_frame_unref(frame);
    }
  };
  while (!done && av_read_frame(input, packet) >= 0) {
    if (packet->stream_index == stream && avcodec_send_packet(context, packet) >= 0) take();
    av_packet_unref(packet);
  }
  if (!done) {
    avcodec_send_packet(context, nullptr);
    take();
  }
  avcodec_free_context(&context);
  return picture;
}

double LumaDifference(const TPicture& a, const TPicture& b) {
  if (a.Y.size() != b.Y.size() || a.Y.empty()) return 255;
  double sum = 0;
  for (size_t i = 0; i < a.Y.size(); ++i) sum += std::abs(a.Y[i] - b.Y[i]);
  return sum / static_cast<double>(a.Y.size());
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
  task.FOnProgress = [&result](TCustomFFmpeg*, int fileIndex, int, int, float quality, float, int64_t, int64_t,
                                int64_t) {
    result.ProgressFileIndexes.push_back(fileIndex);
    result.ProgressQualities.push_back(quality);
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
