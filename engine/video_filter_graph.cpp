// The video filter graph: buffer source, crop, scale, the user's filters and
// a sink that delivers pictures in the encoder's pixel format. A picture size
// change mid-stream gets a new graph that delivers the same size as before.
#include "engine/ffmpeg_exception.h"
#include "engine/option_forms.h"
#include "engine/transcode_run.h"

namespace vexmora {

namespace {

// Joins the first output of `last` to the first input of `next` and moves `last` on, so repeated
// calls grow one chain. On failure `last` stays where it was.
bool Link(AVFilterContext*& last, AVFilterContext* next) {
  if (avfilter_link(last, 0, next, 0) < 0) return false;
  last = next;
  return true;
}

// The graph owns the new filter, so a failed link leaves nothing to free here.
bool AddFilter(AVFilterGraph* graph, AVFilterContext*& last, const char* name, const std::string& args) {
  AVFilterContext* filter = nullptr;
  return avfilter_graph_create_filter(&filter, avfilter_get_by_name(name), name, args.c_str(), nullptr, graph) >= 0 &&
         Link(last, filter);
}

// Serves for both halves of the crop arguments, the size and the x:y position, as well as for the
// scale size.
std::string Size(int width, int height) { return std::to_string(width) + ":" + std::to_string(height); }

}  // namespace

// Builds the graph in a local owner and hands it to `ist` only when it is complete. An early
// return frees the partial graph and leaves the stream's previous one in use. The encoder's pixel
// format, the crop bands and the graph size of `ost` have to be set before the call.
bool TRun::BuildFilterGraph(TAVOutputStream& ost, TAVInputStream& ist, const AVFrame& geometry) {
  TFilterGraphPtr owned(avfilter_graph_alloc());
  AVFilterGraph* graph = owned.get();
  if (graph == nullptr) return false;

  // Pictures sent into the graph have to carry their times in microseconds.
  const AVRational timeBase{1, AV_TIME_BASE};
  // A numerator of 0 means the shape of the pixels is unknown; they are then taken as square.
  const AVRational aspect =
      geometry.sample_aspect_ratio.num != 0 ? geometry.sample_aspect_ratio : AVRational{1, 1};
  // A 720x576 picture of format 0 with 16:15 pixels gives
  // "video_size=720x576:pix_fmt=0:time_base=1/1000000:pixel_aspect=16/15".
  const std::string sourceArgs = "video_size=" + std::to_string(geometry.width) + "x" +
                                 std::to_string(geometry.height) + ":pix_fmt=" + std::to_string(geometry.format) +
                                 ":time_base=" + std::to_string(timeBase.num) + "/" + std::to_string(timeBase.den) +
                                 ":pixel_aspect=" + std::to_string(aspect.num) + "/" + std::to_string(aspect.den);
  AVFilterContext* source = nullptr;
  if (avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), "src", sourceArgs.c_str(), nullptr,
                                   graph) < 0)
    return false;
  // Only allocated here, because the list of pixel formats has to be set before the sink is
  // initialised.
  AVFilterContext* sink = avfilter_graph_alloc_filter(graph, avfilter_get_by_name("buffersink"), "out");
  if (sink == nullptr) return false;
  const AVPixelFormat formats[] = {ost.enc->pix_fmt, AV_PIX_FMT_NONE};
  if (av_opt_set_int_list(sink, "pix_fmts", formats, AV_PIX_FMT_NONE, AV_OPT_SEARCH_CHILDREN) < 0 ||
      avfilter_init_str(sink, nullptr) < 0)
    return false;

  int64_t swsFlags = T.Fsws_flags;
  // A value found here replaces the task's own flags; a failed lookup leaves them in place.
  av_opt_get_int(T.Options()->sws_opts(), "sws_flags", 0, &swsFlags);
  // Crop takes width:height:x:y of the part that stays; the scaler brings it
  // to the output size without pads, which are added after the graph.
  const int croppedWidth = geometry.width - ost.leftBand - ost.rightBand;
  // With bands of 8 at the top and bottom, 576 lines leave 560, and a 720 wide picture is cropped
  // with "720:560:0:8".
  const int croppedHeight = geometry.height - ost.topBand - ost.bottomBand;
  AVFilterContext* last = source;
  if (ost.video_crop &&
      !AddFilter(graph, last, "crop",
                 Size(croppedWidth, croppedHeight) + ":" + Size(ost.leftBand, ost.topBand)))
    return false;
  if ((croppedWidth != ost.graph_width || croppedHeight != ost.graph_height) &&
      !AddFilter(graph, last, "scale",
                 Size(ost.graph_width, ost.graph_height) + ":sws_flags=" + std::to_string(swsFlags)))
    return false;

  // The names are seen from the user's filters: their "in" is the open output of the chain built
  // so far, and their "out" is the open input of the sink.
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
  // Gives scalers that come from the user's filter text the same flags; it has to be set before
  // that text is parsed.
  av_opt_set(graph, "scale_sws_opts", scalerOptions.c_str(), 0);
  // The parser takes what it links and leaves the rest to the owners.
  AVFilterInOut* openInputs = inputs.release();
  AVFilterInOut* openOutputs = outputs.release();
  const std::string filters = CurrentFilterChain(T.Fvfilters);
  const int parsed = avfilter_graph_parse_ptr(graph, filters.c_str(), &openInputs, &openOutputs, nullptr);
  // Taken back before the result is checked, so that the failure return frees any leftovers too.
  inputs.reset(openInputs);
  outputs.reset(openOutputs);
  // Configuring settles the formats and sizes of all links; the sink's size can be read only after
  // it.
  if (parsed < 0 || avfilter_graph_config(graph, nullptr) < 0) return false;

  // This frees the old graph together with its source and sink, so both pointers below have to be
  // replaced along with it.
  ist.filter_graph = std::move(owned);
  ist.input_video_filter = source;
  ist.out_video_filter = sink;
  ist.filter_width = geometry.width;
  ist.filter_height = geometry.height;
  ist.filter_format = geometry.format;
  return true;
}

// Clears the last error first, so that a message found after a failure belongs to this attempt.
void TRun::OpenFilterGraph(TAVOutputStream& ost, TAVInputStream& ist, const AVFrame& geometry) {
  T.FLastErrMsg.clear();
  if (!BuildFilterGraph(ost, ist, geometry))
    throw FFmpegException((T.FLastErrMsg.empty() ? "Error opening filters!" : "Error opening filters: " + T.FLastErrMsg) +
                          " (" + PictureSettingsText(ost) + ")");
}

// Amounts of 0 are left out. A top crop of 8 and the filter hflip give "the picture is 720x560
// after crop top 8, filters hflip"; the size is the encoder's, pads included.
std::string TRun::PictureSettingsText(const TAVOutputStream& ost) const {
  std::string settings;
  const auto add = [&settings](const std::string& setting) { settings += (settings.empty() ? "" : ", ") + setting; };
  const std::pair<const char*, int> amounts[] = {
      {"crop top", T.Fframe_topBand},  {"crop bottom", T.Fframe_bottomBand}, {"crop left", T.Fframe_leftBand},
      {"crop right", T.Fframe_rightBand}, {"pad top", T.Fframe_padtop},       {"pad bottom", T.Fframe_padbottom},
      {"pad left", T.Fframe_padleft},  {"pad right", T.Fframe_padright}};
  for (const auto& [name, amount] : amounts)
    if (amount != 0) add(std::string(name) + " " + std::to_string(amount));
  if (!T.Fvfilters.empty()) add("filters " + T.Fvfilters);
  const std::string size = "the picture is " + std::to_string(ost.enc->width) + "x" + std::to_string(ost.enc->height);
  return settings.empty() ? size : size + " after " + settings;
}

// The encoder is open: the new graph must deliver the size the first one did.
void TRun::RebuildFilterGraph(TAVInputStream& ist, int istIndex, const AVFrame& picture) {
  // Taken while `ist` still holds the old graph's size; it also serves as the error text below.
  const std::string change = SizeChangeText(ist, picture);
  for (auto& pointer : FOst) {
    TAVOutputStream& ost = *pointer;
    if (ost.source_index != istIndex || !ost.encoding_needed) continue;
    // Has to come before the graph is opened, which subtracts these bands from the new picture
    // size.
    RescaleCropBands(ost, picture.width, picture.height);
    OpenFilterGraph(ost, ist, picture);
    // Pads are added after the graph, so they count here: 560 lines from the sink with pads of 8
    // and 8 match an encoder height of 576. A user filter whose output size follows its input can
    // break the match, and the run then ends with the size change as its message.
    if (av_buffersink_get_w(ist.out_video_filter) + ost.padleft + ost.padright != ost.enc->width ||
        av_buffersink_get_h(ist.out_video_filter) + ost.padtop + ost.padbottom != ost.enc->height)
      throw FFmpegException(change);
  }
}

}  // namespace vexmora
