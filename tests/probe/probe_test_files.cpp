/*
 * Produces small media files for tests by encoding or writing them byte by byte. For the transport
 * stream, one video and one audio encoder are set up and opened, then fed in time order, and their
 * packets go to a shared muxer; each stream carries its own encoder, reusable frame and position.
 * The order is fixed: streams before the header, flushing after the last frame, the trailer at the
 * end. FFmpeg errors passed to the checking helper become exceptions, so a broken fixture stops
 * the test at its cause.
 */
#include "tests/probe/probe_test_files.h"

#include "tests/fixtures/av_test_owners.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace vexmora::test {

namespace {

// FFmpeg reports errors as negative numbers; zero and positive results pass.
void Check(int result, const char* what) {
  if (result < 0) throw std::runtime_error(std::string("test file: ") + what + " failed");
}

// NextPts and EndPts count in the encoder's time base, so pictures for video and samples for
// audio. Stream is a plain pointer because the output context owns it, and it must not be used
// after that context is freed.
struct TEncodedStream {
  TCodecContextPtr Encoder;
  TFramePtr Frame;
  AVStream* Stream = nullptr;
  int64_t NextPts = 0;
  int64_t EndPts = 0;
};

// Returns the encoder unopened, because the caller must set its format fields before
// avcodec_open2. The bit-exact flag and the single thread keep the output repeatable.
TCodecContextPtr NewEncoder(AVCodecID id) {
  const AVCodec* codec = avcodec_find_encoder(id);
  if (codec == nullptr) throw std::runtime_error("test file: no encoder");
  TCodecContextPtr encoder(avcodec_alloc_context3(codec));
  encoder->flags |= AV_CODEC_FLAG_BITEXACT;
  encoder->thread_count = 1;
  return encoder;
}

TEncodedStream AddVideo(AVFormatContext* output) {
  TEncodedStream stream{NewEncoder(AV_CODEC_ID_MPEG2VIDEO), TFramePtr(av_frame_alloc())};
  AVCodecContext* encoder = stream.Encoder.get();
  encoder->width = 160;
  encoder->height = 120;
  encoder->pix_fmt = AV_PIX_FMT_YUV420P;
  encoder->time_base = AVRational{1, 25};
  encoder->framerate = AVRational{25, 1};
  encoder->gop_size = 12;
  encoder->max_b_frames = 2;  // the decoder then holds a picture back until the end
  Check(avcodec_open2(encoder, encoder->codec, nullptr), "opening the video encoder");
  stream.Frame->format = encoder->pix_fmt;
  stream.Frame->width = encoder->width;
  stream.Frame->height = encoder->height;
  Check(av_frame_get_buffer(stream.Frame.get(), 0), "allocating a picture");
  stream.Stream = avformat_new_stream(output, nullptr);
  // Copied after opening, since the encoder fills in some parameters, such as its extra data, only
  // then.
  Check(avcodec_parameters_from_context(stream.Stream->codecpar, encoder), "copying parameters");
  stream.Stream->time_base = encoder->time_base;
  stream.EndPts = 25;
  return stream;
}

TEncodedStream AddAudio(AVFormatContext* output) {
  TEncodedStream stream{NewEncoder(AV_CODEC_ID_MP2), TFramePtr(av_frame_alloc())};
  AVCodecContext* encoder = stream.Encoder.get();
  encoder->sample_fmt = AV_SAMPLE_FMT_S16;
  encoder->sample_rate = 48000;
  av_channel_layout_default(&encoder->ch_layout, 2);
  encoder->bit_rate = 128000;
  encoder->time_base = AVRational{1, 48000};
  Check(avcodec_open2(encoder, encoder->codec, nullptr), "opening the audio encoder");
  stream.Frame->format = encoder->sample_fmt;
  stream.Frame->sample_rate = encoder->sample_rate;
  Check(av_channel_layout_copy(&stream.Frame->ch_layout, &encoder->ch_layout), "copying the layout");
  // The encoder sets frame_size when it is opened; for MP2 it is 1152 samples.
  stream.Frame->nb_samples = encoder->frame_size;
  Check(av_frame_get_buffer(stream.Frame.get(), 0), "allocating samples");
  stream.Stream = avformat_new_stream(output, nullptr);
  Check(avcodec_parameters_from_context(stream.Stream->codecpar, encoder), "copying parameters");
  stream.Stream->time_base = encoder->time_base;
  av_dict_set(&stream.Stream->metadata, "language", "eng", 0);
  // One second in samples. 48000 / 1152 is 41.67, so 42 frames are sent and the audio ends
  // slightly later, at sample 48384.
  stream.EndPts = 48000;
  return stream;
}

void Drain(AVFormatContext* output, TEncodedStream& stream, AVPacket* packet) {
  // A negative result ends the loop: the encoder wants more input or, after a flush, has nothing
  // left.
  while (avcodec_receive_packet(stream.Encoder.get(), packet) >= 0) {
    // The muxer may have replaced the stream's time base when the header was written: with
    // 1/90000, video pts 1 in 1/25 becomes 3600.
    av_packet_rescale_ts(packet, stream.Encoder->time_base, stream.Stream->time_base);
    packet->stream_index = stream.Stream->index;
    // Takes over the packet's data and leaves the packet blank, so the next round can reuse it.
    Check(av_interleaved_write_frame(output, packet), "writing a packet");
  }
}

// Grey pictures and silence are enough: only the stream layout matters here.
void EncodeNext(AVFormatContext* output, TEncodedStream& stream, AVPacket* packet) {
  AVFrame* frame = stream.Frame.get();
  // The encoder may still hold the previous picture for B-frames; this gives the frame its own
  // buffer instead of overwriting that one.
  Check(av_frame_make_writable(frame), "making a frame writable");
  if (stream.Encoder->codec_type == AVMEDIA_TYPE_VIDEO) {
    // In YUV420P the two chroma planes have half the rows, 60 for a height of 120. The value 128
    // is mid grey in luma and no colour in chroma.
    for (int plane = 0; plane < 3; ++plane) {
      const int rows = plane == 0 ? frame->height : frame->height / 2;
      for (int y = 0; y < rows; ++y)
        std::fill_n(frame->data[plane] + y * frame->linesize[plane], frame->linesize[plane], 128);
    }
    frame->pts = stream.NextPts++;
  } else {
    std::fill_n(frame->data[0], frame->linesize[0], 0);
    frame->pts = stream.NextPts;
    stream.NextPts += frame->nb_samples;
  }
  Check(avcodec_send_frame(stream.Encoder.get(), frame), "encoding");
  Drain(output, stream, packet);
}

}  // namespace

std::string WriteTransportStream(const std::string& path) {
  AVFormatContext* raw = nullptr;
  Check(avformat_alloc_output_context2(&raw, nullptr, "mpegts", path.c_str()), "creating the muxer");
  TOutputPtr output(raw);
  output->flags |= AVFMT_FLAG_BITEXACT;
  TEncodedStream video = AddVideo(output.get());
  TEncodedStream audio = AddAudio(output.get());
  Check(avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE), "opening the file");
  Check(avformat_write_header(output.get(), nullptr), "writing the header");
  TPacketPtr packet(av_packet_alloc());
  while (video.NextPts < video.EndPts || audio.NextPts < audio.EndPts) {
    // Feeds the stream that is behind, video on a tie, and the other one once a stream has ended.
    // After picture 0 (next at 40 ms) audio goes at 0 and 24 ms; its next time, 48 ms, is later,
    // so picture 1 follows.
    const bool videoFirst =
        audio.NextPts >= audio.EndPts ||
        (video.NextPts < video.EndPts &&
         av_compare_ts(video.NextPts, video.Encoder->time_base, audio.NextPts, audio.Encoder->time_base) <= 0);
    EncodeNext(output.get(), videoFirst ? video : audio, packet.get());
  }
  for (TEncodedStream* stream : {&video, &audio}) {
    // A null frame makes the encoder release the pictures it holds back; without it the last ones
    // would be missing from the file.
    Check(avcodec_send_frame(stream->Encoder.get(), nullptr), "flushing");
    Drain(output.get(), *stream, packet.get());
  }
  Check(av_write_trailer(output.get()), "writing the trailer");
  return path;
}

std::string WriteBitmapFile(const std::string& path, int width, int height,
                            const std::function<uint32_t(int x, int y)>& pixel) {
  // BMP rows are padded to a multiple of four bytes: width 5 needs 15 and takes 16, width 4 needs
  // 12 and gets no padding.
  const int stride = (width * 3 + 3) & ~3;
  const uint32_t imageSize = static_cast<uint32_t>(stride * height);
  std::vector<uint8_t> bytes;
  // Appends the lowest count bytes of value, least significant first.
  const auto put = [&bytes](uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  bytes.push_back('B');
  bytes.push_back('M');
  put(54 + imageSize, 4);  // file size
  put(0, 4);
  put(54, 4);  // pixel data offset
  put(40, 4);  // info header size
  put(static_cast<uint32_t>(width), 4);
  put(static_cast<uint32_t>(height), 4);  // positive: rows stored bottom first
  put(1, 2);
  put(24, 2);
  put(0, 4);  // no compression
  put(imageSize, 4);
  put(2835, 4);
  put(2835, 4);
  put(0, 4);
  put(0, 4);
  // Starts at the bottom row to match the positive height, while pixel still sees y counted from
  // the top.
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) put(pixel(x, y), 3);  // little endian: B, G, R
    for (int pad = width * 3; pad < stride; ++pad) bytes.push_back(0);
  }
  // The temporary stream is closed at the end of the statement, so the file is complete on return;
  // binary mode keeps bytes equal to a newline unchanged.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::string WriteMetadataFile(const std::string& path, const std::string& lines) {
  // The ffmetadata demuxer recognises the file by this first line.
  std::ofstream(path) << ";FFMETADATA1\n" << lines;
  return path;
}

}  // namespace vexmora::test
