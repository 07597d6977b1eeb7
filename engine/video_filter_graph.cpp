// The video filter graph: buffer source, crop, scale, the user's filters and
// a sink that delivers pictures in the encoder's pixel format.
#include "engine/transcode_run.h"

namespace vexmora {

namespace {

bool Link(AVFilterContext*& last, AVFilterContext* next) {
  if (avfilter_link(last, 0, next, 0) < 0) return false;
  last = next;
  return true;
}

}  // namespace

bool TRun::BuildFilterGraph(TAVOutputStream& ost, TAVInputStream& ist) {
  FGraphs.emplace_back(avfilter_graph_alloc());
  AVFilterGraph* graph = FGraphs.back().get();
  if (graph == nullptr) return false;
  const AVCodecParameters* in = ist.st->codecpar;
  AVCodecContext* enc = ost.enc;

  const AVRational timeBase{1, AV_TIME_BASE};
  const AVRational aspect = in->sample_aspect_ratio.num != 0 ? in->sample_aspect_ratio : AVRational{1, 1};
  const std::string sourceArgs = "video_size=" + std::to_string(in->width) + "x" + std::to_string(in->height) +
                                 ":pix_fmt=" + std::to_string(in->format) + ":time_base=" +
                                 std::to_string(timeBase.num) + "/" + std::to_string(timeBase.den) +
                                 ":pixel_aspect=" + std::to_string(aspect.num) + "/" + std::to_string(aspect.den);
  AVFilterContext* source = nullptr;
  AVFilterContext* sink = nullptr;
  if (avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), "src", sourceArgs.c_str(),
                                   nullptr, graph) < 0)
    return false;
  sink = avfilter_graph_alloc_filter(graph, avfilter_get_by_name("buffersink"), "out");
  if (sink == nullptr) return false;
  const AVPixelFormat formats[] = {enc->pix_fmt, AV_PIX_FMT_NONE};
  if (av_opt_set_int_list(sink, "pix_fmts", formats, AV_PIX_FMT_NONE, AV_OPT_SEARCH_CHILDREN) < 0 ||
      avfilter_init_str(sink, nullptr) < 0)
    return false;

  int64_t swsFlags = T.Fsws_flags;
  av_opt_get_int(T.Options()->sws_opts(), "sws_flags", 0, &swsFlags);
  const int innerWidth = enc->width - T.Fframe_padleft - T.Fframe_padright;
  const int innerHeight = enc->height - T.Fframe_padtop - T.Fframe_padbottom;
  AVFilterContext* last = source;
  if (ost.video_crop) {
    const std::string args = std::to_string(innerWidth) + ":" + std::to_string(innerHeight) + ":" +
                             std::to_string(ost.leftBand) + ":" + std::to_string(ost.topBand);
    AVFilterContext* crop = nullptr;
    if (avfilter_graph_create_filter(&crop, avfilter_get_by_name("crop"), "crop", args.c_str(), nullptr,
                                     graph) < 0 ||
        !Link(last, crop))
      return false;
  }
  const bool sizeDiffers =
      in->width + T.Fframe_padleft + T.Fframe_padright - ost.leftBand - ost.rightBand != enc->width ||
      in->height + T.Fframe_padtop + T.Fframe_padbottom - ost.topBand - ost.bottomBand != enc->height;
  if (sizeDiffers) {
    const std::string args = std::to_string(innerWidth) + ":" + std::to_string(innerHeight) +
                             ":sws_flags=" + std::to_string(swsFlags);
    AVFilterContext* scale = nullptr;
    if (avfilter_graph_create_filter(&scale, avfilter_get_by_name("scale"), "scale", args.c_str(), nullptr,
                                     graph) < 0 ||
        !Link(last, scale))
      return false;
  }

  TFilterInOutPtr outputs(avfilter_inout_alloc());
  TFilterInOutPtr inputs(avfilter_inout_alloc());
  if (!outputs || !inputs) return false;
  outputs->name = av_strdup("in");
  outputs->filter_ctx = last;
  outputs->pad_idx = 0;
  inputs->name = av_strdup("out");
  inputs->filter_ctx = sink;
  inputs->pad_idx = 0;
  const std::string scalerOptions = "sws_flags=" + std::to_string(swsFlags);
  av_freep(&graph->scale_sws_opts);
  graph->scale_sws_opts = av_strdup(scalerOptions.c_str());
  // The parser takes what it links and leaves the rest to the owners.
  AVFilterInOut* openInputs = inputs.release();
  AVFilterInOut* openOutputs = outputs.release();
  const int parsed = avfilter_graph_parse_ptr(graph, T.Fvfilters.c_str(), &openInputs, &openOutputs, nullptr);
  inputs.reset(openInputs);
  outputs.reset(openOutputs);
  if (parsed < 0 || avfilter_graph_config(graph, nullptr) < 0) return false;

  enc->width = av_buffersink_get_w(sink);
  enc->height = av_buffersink_get_h(sink);
  ist.input_video_filter = source;
  ist.out_video_filter = sink;
  return true;
}

}  // namespace vexmora
