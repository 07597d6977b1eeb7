/*
 * Adds the picture work and the per-file records to the conversion engine. A decoded frame passes
 * through PreProcessVideoFrame, where it is copied, deinterlaced if asked, given to the owner's
 * hook or to the loaded modules, and then put back in place of the original. Encoded frames pass
 * through RunPostHooks, which turns some of them into preview bitmaps. The two stages have
 * separate conversion contexts but share the frame counter, and CleanupTask clears the buffers,
 * contexts and counters between runs.
 */
#include "component/ffmpeg_task.h"

#include "component/ext_options.h"
#include <cstring>

#include "medialib/logger.h"

namespace vexmora {

TFFmpeg::TFFmpeg() {
  // The callback holds this, so the object must stay at its address. It turns the module loader's
  // 0 for success into true.
  OnAddVideoHook = [this](const std::vector<std::string>& arguments) {
    return AddFrameHookModule(FFirstHook, arguments) == 0;
  };
}

TFFmpeg::~TFFmpeg() {
  // Stopping comes first, since a run still going on would use the members released below.
  Stop(true);
  for (auto& probe : FAVProbes) probe.reset();
  for (auto& options : FInputOptions) options.reset();
  for (auto& options : FOutputOptions) options.reset();
  ReleaseFrameHookModules(FFirstHook);
}

TAVProbe& TFFmpeg::InputProbe(int index) {
  // at() throws std::out_of_range for an index outside the array; a negative one becomes a huge
  // size_t and is caught as well.
  auto& probe = FAVProbes.at(static_cast<size_t>(index));
  if (!probe) probe = std::make_unique<TAVProbe>();
  return *probe;
}

void TFFmpeg::SetInputOptions(int index, const TInputOptions& options) {
  auto& slot = FInputOptions.at(static_cast<size_t>(index));
  // The record is created on first use and later only assigned to, so a pointer obtained from
  // InputOptions stays valid. Until then InputOptions returns null.
  if (!slot) slot = std::make_unique<TInputOptions>();
  *slot = options;
}

void TFFmpeg::SetOutputOptions(int index, const TOutputOptions& options) {
  auto& slot = FOutputOptions.at(static_cast<size_t>(index));
  if (!slot) slot = std::make_unique<TOutputOptions>();
  *slot = options;
}

void TFFmpeg::ResetInputOptions(int index) {
  auto& slot = FInputOptions.at(static_cast<size_t>(index));
  if (slot) InitInputOptions(*slot);
}

void TFFmpeg::ResetOutputOptions(int index) {
  auto& slot = FOutputOptions.at(static_cast<size_t>(index));
  if (slot) InitOutputOptions(*slot);
}

void TFFmpeg::ApplyExtOptions(const std::string& text, int category) {
  vexmora::ApplyExtOptions(*this, text, static_cast<TExtOptionCategory>(category));
}

void TFFmpeg::CleanupTask() {
  // The probes are detached before the base class cleans up, because the comparison needs input
  // files that are still open.
  DetachInputProbes();
  TCustomFFmpeg::CleanupTask();
  ReleaseFrameHookModules(FFirstHook);
  FHookBuf.reset();
  // The source and sink filters belong to the graph and go with it. Deinterlace tests only the
  // graph, then sets both pointers anew, so the next run can have another picture size.
  FDeinterlaceGraph.reset();
  ResetRGBConvertContext(FHookContext);
  ResetRGBConvertContext(FPostContext);
  FHookFrameNumber = 0;
  preview_last_time = 0;
}

// The engine closes its inputs at the end of a task; a probe attached to one
// of them must not keep pointing at it.
void TFFmpeg::DetachInputProbes() {
  for (int i = 0; i < nb_input_files(); ++i) {
    auto& probe = FAVProbes.at(static_cast<size_t>(i));
    // Only a probe sharing the engine's own handle is closed; one that opened the file itself
    // keeps it.
    if (probe && probe->FileHandle() != nullptr && probe->FileHandle() == InputFile(i)) probe->CloseFile();
  }
}

// The frame stage: deinterlacing, the owner's hook or the external modules
// work on a copy of the decoded picture, which then replaces it.
bool TFFmpeg::PreProcessVideoFrame(TAVInputStream& ist, AVFrame* picture) {
  // Frames are counted even when no hook is set, because RunPostHooks reports this number too. The
  // first frame of a run is 1.
  ++FHookFrameNumber;
  const bool hook = static_cast<bool>(FOnCustomHook);
  if (!Fdo_deinterlace && !hook && FFirstHook.empty()) return true;

  if (!FHookBuf || FHookBuf->width != picture->width || FHookBuf->height != picture->height ||
      FHookBuf->format != picture->format) {
    FHookBuf.reset(av_frame_alloc());
    FHookBuf->format = picture->format;
    FHookBuf->width = picture->width;
    FHookBuf->height = picture->height;
    if (av_frame_get_buffer(FHookBuf.get(), 0) < 0) {
      FHookBuf.reset();
      TFFLogger::Instance().Log(this, llError, "hook buf malloc error.");
      // Without a buffer the decoded picture goes on unchanged instead of ending the conversion.
      return true;
    }
  }
  // The encoder may still hold the previous picture of the buffer.
  if (av_frame_make_writable(FHookBuf.get()) < 0) return true;
  AVFrame* work = FHookBuf.get();
  // When deinterlacing is off or fails, a plain copy fills the buffer, so the hooks below find the
  // current picture in it either way.
  if (!Fdo_deinterlace || !Deinterlace(picture, work)) {
    if (Fdo_deinterlace) TFFLogger::Instance().Log(this, llError, "Deinterlacing failed.");
    av_frame_copy(work, picture);
  }
  // The owner's hook takes precedence over the modules. When it ends, the modules are released as
  // well; otherwise they would start working on the next frame. The handler is cleared here, after
  // its call has returned, and not while it is running.
  if (hook) {
    if (!RunCustomHook(work, ist.pts)) {
      FOnCustomHook = nullptr;
      ReleaseFrameHookModules(FFirstHook);
    }
  } else if (!FFirstHook.empty()) {
    TPicturePlanes planes = PlanesOf(work);
    RunFrameHookModules(FFirstHook, &planes, work->format, work->width, work->height, ist.pts);
  }
  // The timestamps and other properties must be copied before the unref, which wipes them from
  // picture. The new reference shares the buffer's pixels, which is why the buffer has to be made
  // writable again for the next frame.
  av_frame_copy_props(work, picture);
  av_frame_unref(picture);
  av_frame_ref(picture, work);
  return true;
}

// A frame-local deinterlacer (linear blend), so every picture comes out as
// it goes in, without a delay.
bool TFFmpeg::Deinterlace(const AVFrame* source, AVFrame* target) {
  // The graph is built from the first picture's size and format and kept for the following ones. A
  // failed build is dropped, so the next frame tries again.
  if (!FDeinterlaceGraph) {
    FDeinterlaceGraph.reset(avfilter_graph_alloc());
    AVFilterGraph* graph = FDeinterlaceGraph.get();
    const std::string arguments = "video_size=" + std::to_string(source->width) + "x" +
                                  std::to_string(source->height) + ":pix_fmt=" +
                                  std::to_string(source->format) + ":time_base=1/25:pixel_aspect=1/1";
    AVFilterContext* filter = nullptr;
    if (avfilter_graph_create_filter(&FDeinterlaceSource, avfilter_get_by_name("buffer"), "in",
                                     arguments.c_str(), nullptr, graph) < 0 ||
        avfilter_graph_create_filter(&filter, avfilter_get_by_name("pp"), "deinterlace", "lb", nullptr,
                                     graph) < 0 ||
        avfilter_graph_create_filter(&FDeinterlaceSink, avfilter_get_by_name("buffersink"), "out", nullptr,
                                     nullptr, graph) < 0 ||
        avfilter_link(FDeinterlaceSource, 0, filter, 0) < 0 || avfilter_link(filter, 0, FDeinterlaceSink, 0) < 0 ||
        avfilter_graph_config(graph, nullptr) < 0) {
      FDeinterlaceGraph.reset();
      return false;
    }
  }
  // The buffer source takes over the reference it is given, so it gets a clone; the caller still
  // needs the original for the fallback copy and the properties.
  TFramePtr input(av_frame_clone(source));
  TFramePtr output(av_frame_alloc());
  if (!input || av_buffersrc_add_frame(FDeinterlaceSource, input.get()) < 0 ||
      av_buffersink_get_frame(FDeinterlaceSink, output.get()) < 0 || output->width != target->width ||
      output->height != target->height || output->format != target->format)
    return false;
  return av_frame_copy(target, output.get()) >= 0;
}

// The bitmap round trip; false asks to switch the hook off.
bool TFFmpeg::RunCustomHook(AVFrame* picture, int64_t pts) {
  const auto format = static_cast<AVPixelFormat>(picture->format);
  // This call takes the height before the width.
  if (!ConvertToBitmap(FHookContext, PlanesOf(picture), format, picture->height, picture->width)) {
    TFFLogger::Instance().Log(this, llError, "Cannot initialize the toRGB conversion context");
    return false;
  }
  bool update = true;
  bool stopHook = false;
  try {
    FOnCustomHook(*this, *FHookContext.Bitmap, FHookFrameNumber, pts, update, stopHook);
  } catch (const std::exception& error) {
    TFFLogger::Instance().Log(this, llError, "Error occurs OnCustomHook: " + std::string(error.what()));
    // After an exception the frame stays as decoded, and the hook stays on unless the handler had
    // already set stopHook.
    update = false;
  }
  // The drawing is written back before stopHook is looked at, so a handler that sets both still
  // changes this last frame.
  if (update && !WriteBack(picture)) return false;
  return !stopHook;
}

bool TFFmpeg::WriteBack(AVFrame* picture) {
  const TBitmap& bitmap = *FHookContext.Bitmap;
  const TPicturePlanes& planes = FHookContext.RGBPictureRef;
  const size_t rowBytes = static_cast<size_t>(bitmap.Width()) * 3;
  // Rows are copied one by one because the line sizes of the bitmap and the planes can differ.
  for (int row = 0; row < bitmap.Height(); ++row)
    std::memcpy(planes.Data[0] + static_cast<ptrdiff_t>(row) * planes.LineSize[0], bitmap.ScanLine(row), rowBytes);
  const auto format = static_cast<AVPixelFormat>(picture->format);
  // Here the planes are the picture's own memory, so the row copy above has already updated it.
  if (format == AV_PIX_FMT_BGR24 && planes.Data[0] == picture->data[0]) return true;
  SwsContext* scaler = ReuseScaler(FHookContext.fromRGB_convert_ctx, picture->width, picture->height,
                                    AV_PIX_FMT_BGR24, picture->width, picture->height, format, SWS_BICUBIC);
  if (scaler == nullptr) {
    TFFLogger::Instance().Log(this, llError, "Cannot initialize the fromRGB conversion context");
    return false;
  }
  sws_scale(scaler, planes.Data.data(), planes.LineSize.data(), 0, picture->height,
            picture->data, picture->linesize);
  return true;
}

// Preview pictures of the encoded frames: the bitmap event wins over the
// preview tab; at most one picture per PreviewInterval.
// The lock is held while the picture is converted, never while it is shown:
// the handler copies it and returns, so a main thread changing the hooks
// never waits for a worker that waits for the main thread.
void TFFmpeg::RunPostHooks(TAVOutputStream& ost, const AVFrame* picture) {
  TPostHook kind = phBitmap;
  {
    std::lock_guard<std::recursive_mutex> guard(PostHookLock());
    TPostHooks hooks = FPostHooks;
    if (!FOnPreviewFrame || (!hooks.Contains(phBitmap) && !hooks.Contains(phPreview))) return;
    kind = hooks.Contains(phBitmap) ? phBitmap : phPreview;
    preview_cur_time = av_gettime();
    // av_gettime counts microseconds, so PreviewInterval is in that unit. The last time starts at
    // 0, which lets the first picture of a run through.
    if (preview_cur_time - preview_last_time <= PreviewInterval) return;
    preview_last_time = preview_cur_time;

    const auto format = static_cast<AVPixelFormat>(picture->format);
    if (!ConvertToBitmap(FPostContext, PlanesOf(picture), format, picture->height, picture->width)) {
      TFFLogger::Instance().Log(this, llError, "Cannot initialize the toRGB conversion context");
      // Only the failing kind is switched off; if phBitmap fails, phPreview can still be served
      // from the next picture on.
      hooks.Exclude(kind);
      SetPostHooks(hooks);
      return;
    }
  }
  // A missing timestamp is passed on as such, since rescaling would turn it into a false time.
  // Otherwise the result is in microseconds: pts 50 at a time base of 1/25 becomes 2000000.
  const int64_t pts = picture->pts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE
                                                     : av_rescale_q(picture->pts, ost.enc->time_base, AV_TIME_BASE_Q);
  FOnPreviewFrame(*this, *FPostContext.Bitmap, FHookFrameNumber, pts, kind);
}

}  // namespace vexmora
