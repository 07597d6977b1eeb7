/*
 * Rewrites an FLV as Matroska without decoding anything. Output streams are declared first, and
 * the table built while doing so later routes each packet to the output streams made from its
 * input stream. Library failures go through Check and become exceptions that name the step.
 */
#include "tests/player/two_sound_streams.h"

#include <stdexcept>
#include <vector>

#include "medialib/ffmpeg.h"
#include "tests/fixtures/av_test_owners.h"

namespace vexmora::test {

namespace {

void Check(int result, const char* step) {
  if (result < 0) throw std::runtime_error(std::string("two sound streams: ") + step + " failed");
}

AVStream* AddCopy(AVFormatContext* output, const AVStream* source) {
  AVStream* stream = avformat_new_stream(output, nullptr);
  if (stream == nullptr) throw std::runtime_error("two sound streams: adding a stream failed");
  Check(avcodec_parameters_copy(stream->codecpar, source->codecpar), "copying stream parameters");
  // The tag belongs to the source container, and a muxer may refuse a foreign one. Zero lets the
  // Matroska muxer choose its own.
  stream->codecpar->codec_tag = 0;
  stream->time_base = source->time_base;
  return stream;
}

}  // namespace

std::string WriteWithTwoSoundStreams(const std::string& flvPath, const std::string& path) {
  AVFormatContext* rawInput = nullptr;
  Check(avformat_open_input(&rawInput, flvPath.c_str(), nullptr, nullptr), "opening the source");
  TInputPtr input(rawInput);
  Check(avformat_find_stream_info(input.get(), nullptr), "reading the source");
  AVFormatContext* rawOutput = nullptr;
  Check(avformat_alloc_output_context2(&rawOutput, nullptr, "matroska", path.c_str()),
        "making the output");
  TOutputPtr output(rawOutput);
  // Output streams of each input stream: the sound gets a second one.
  std::vector<std::vector<AVStream*>> targets(input->nb_streams);
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    const AVStream* source = input->streams[i];
    targets[i].push_back(AddCopy(output.get(), source));
    if (source->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
      targets[i].push_back(AddCopy(output.get(), source));
  }
  Check(avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE), "opening the output file");
  Check(avformat_write_header(output.get(), nullptr), "writing the header");
  TPacketPtr packet(av_packet_alloc());
  TPacketPtr copy(av_packet_alloc());
  while (av_read_frame(input.get(), packet.get()) >= 0) {
    const AVStream* source = input->streams[packet->stream_index];
    for (AVStream* target : targets[static_cast<size_t>(packet->stream_index)]) {
      // av_interleaved_write_frame takes over the reference it is given and leaves the packet
      // blank. So the original stays whole for the second sound stream, and `copy` can be used
      // again.
      Check(av_packet_ref(copy.get(), packet.get()), "copying a packet");
      // Writing the header may replace the time base that AddCopy asked for, so the target's is
      // read here, after the header.
      av_packet_rescale_ts(copy.get(), source->time_base, target->time_base);
      copy->stream_index = target->index;
      // A byte position in the source says nothing about the output; -1 means unknown.
      copy->pos = -1;
      Check(av_interleaved_write_frame(output.get(), copy.get()), "writing a packet");
    }
    av_packet_unref(packet.get());
  }
  Check(av_write_trailer(output.get()), "writing the trailer");
  return path;
}

}  // namespace vexmora::test
