#include "app/gui/gif_writer.h"

#include <cstring>
#include <string>

#include "medialib/av_owners.h"
#include "medialib/loader.h"
#include "medialib/unicode_io.h"

namespace vexmora {

namespace {

// The picture's 256 colours: palettegen picks them from the whole picture,
// paletteuse maps the pixels onto them with error diffusion. No entry is kept
// for transparency: a snapshot is opaque.
constexpr const char* PaletteFilters =
    "[in]split[picture][survey];[survey]palettegen=max_colors=256:reserve_transparent=0[palette];"
    "[picture][palette]paletteuse=dither=floyd_steinberg[out]";

// The picture as the libraries take it: packed RGB.
TFramePtr RgbFrameOf(const QImage& picture) {
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
  TFramePtr frame(av_frame_alloc());
  if (!frame) return nullptr;
  frame->format = AV_PIX_FMT_RGB24;
  frame->width = rgb.width();
  frame->height = rgb.height();
  frame->pts = 0;
  if (av_frame_get_buffer(frame.get(), 0) < 0) return nullptr;
  const auto rowBytes = static_cast<std::size_t>(rgb.width()) * 3;
  for (int y = 0; y < rgb.height(); ++y)
    std::memcpy(frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0], rgb.constScanLine(y), rowBytes);
  return frame;
}

// The picture reduced to its palette (PAL8), or nothing when the filters fail.
TFramePtr PalettedFrameOf(const AVFrame& rgb) {
  TFilterGraphPtr graph(avfilter_graph_alloc());
  if (!graph) return nullptr;
  const std::string sourceArgs = "video_size=" + std::to_string(rgb.width) + "x" + std::to_string(rgb.height) +
                                 ":pix_fmt=" + std::to_string(AV_PIX_FMT_RGB24) + ":time_base=1/100:pixel_aspect=1/1";
  AVFilterContext* source = nullptr;
  AVFilterContext* sink = nullptr;
  if (avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), "in", sourceArgs.c_str(), nullptr,
                                   graph.get()) < 0 ||
      avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                   graph.get()) < 0)
    return nullptr;
  TFilterInOutPtr outputs(avfilter_inout_alloc());
  TFilterInOutPtr inputs(avfilter_inout_alloc());
  if (!outputs || !inputs) return nullptr;
  outputs->name = av_strdup("in");
  outputs->filter_ctx = source;
  inputs->name = av_strdup("out");
  inputs->filter_ctx = sink;
  // The parser takes what it links and leaves the rest to the owners.
  AVFilterInOut* openInputs = inputs.release();
  AVFilterInOut* openOutputs = outputs.release();
  const int parsed = avfilter_graph_parse_ptr(graph.get(), PaletteFilters, &openInputs, &openOutputs, nullptr);
  inputs.reset(openInputs);
  outputs.reset(openOutputs);
  if (parsed < 0 || avfilter_graph_config(graph.get(), nullptr) < 0) return nullptr;

  TFramePtr input(av_frame_clone(&rgb));
  // The palette is made at the end of the input: the picture, then the end.
  if (!input || av_buffersrc_add_frame(source, input.get()) < 0 || av_buffersrc_add_frame(source, nullptr) < 0)
    return nullptr;
  TFramePtr paletted(av_frame_alloc());
  if (!paletted || av_buffersink_get_frame(sink, paletted.get()) < 0) return nullptr;
  return paletted;
}

// Sends `frame` (nothing: the end) to the encoder and writes what comes out.
bool EncodeAndWrite(AVCodecContext* encoder, AVFormatContext* output, const AVFrame* frame) {
  if (avcodec_send_frame(encoder, frame) < 0) return false;
  TPacketPtr packet(av_packet_alloc());
  if (!packet) return false;
  for (;;) {
    const int received = avcodec_receive_packet(encoder, packet.get());
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
    if (received < 0) return false;
    packet->stream_index = 0;
    av_packet_rescale_ts(packet.get(), encoder->time_base, output->streams[0]->time_base);
    if (av_interleaved_write_frame(output, packet.get()) < 0) return false;
  }
}

}  // namespace

bool WriteGif(const QImage& picture, const QString& path) {
  if (picture.isNull()) return false;
  const TFramePtr rgb = RgbFrameOf(picture);
  if (!rgb) return false;
  TFramePtr paletted = PalettedFrameOf(*rgb);
  if (!paletted) return false;

  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_GIF);
  TCodecContextPtr encoder(codec != nullptr ? avcodec_alloc_context3(codec) : nullptr);
  if (!encoder) return false;
  encoder->width = paletted->width;
  encoder->height = paletted->height;
  encoder->pix_fmt = AV_PIX_FMT_PAL8;
  encoder->time_base = AVRational{1, 100};  // GIF delays count hundredths of a second
  paletted->pts = 0;

  const std::string name = path.toStdString();
  AVFormatContext* allocated = nullptr;
  if (avformat_alloc_output_context2(&allocated, nullptr, "gif", name.c_str()) < 0) return false;
  TOutputFormatPtr output(allocated);
  if (output->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int opened = 0;
  {
    TCodecLockGuard guard(CodecLock());
    opened = avcodec_open2(encoder.get(), codec, nullptr);
  }
  AVStream* stream = avformat_new_stream(output.get(), nullptr);
  if (opened < 0 || stream == nullptr ||
      avcodec_parameters_from_context(stream->codecpar, encoder.get()) < 0)
    return false;
  stream->time_base = encoder->time_base;

  // One still picture: no looping block, and no wait after it.
  AVDictionary* options = nullptr;
  av_dict_set(&options, "loop", "-1", 0);
  av_dict_set(&options, "final_delay", "0", 0);
  TDictionaryPtr ownedOptions(options);
  if (OpenOutputFile(output.get(), NameToURL(name)) < 0) return false;
  options = ownedOptions.release();
  const int headerWritten = avformat_write_header(output.get(), &options);
  ownedOptions.reset(options);
  if (headerWritten < 0 || !EncodeAndWrite(encoder.get(), output.get(), paletted.get()) ||
      !EncodeAndWrite(encoder.get(), output.get(), nullptr) || av_write_trailer(output.get()) < 0)
    return false;
  // Checked here: the last bytes are only written when the file is closed.
  return CloseOutputFile(output.get()) >= 0;
}

}  // namespace vexmora
