#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "component/frame_hook_modules.h"
#include "component/option_records.h"
#include "engine/conversion_task.h"
#include "medialib/rgb_convert.h"
#include "platform/bitmap.h"
#include "probe/av_probe.h"

namespace vexmora {

class TFFmpeg;

// Shows the newest pictures of a running task (the GUI's preview tab). Made,
// called and destroyed in the main thread only.
class TPreviewer {
 public:
  virtual ~TPreviewer() = default;
  // False when the preview was closed and wants no more pictures.
  virtual bool ShowFrame(const TBitmap& bitmap, int frameNumber, int64_t pts) = 0;
};
using TPreviewerFactory = std::function<std::unique_ptr<TPreviewer>(TFFmpeg& task)>;

// The frame hook: the handler may draw into the bitmap; `update` false keeps
// the frame as decoded, `stopHook` true ends the hook for this task.
using TCustomHookHandler = std::function<void(TFFmpeg& task, TBitmap& bitmap, int frameNumber,
                                              int64_t pts, bool& update, bool& stopHook)>;
// A preview picture of the task's output, in the worker, for `kind`
// (phBitmap or phPreview). The bitmap is the task's own and is reused for the
// next picture: copy what must outlive the call.
using TPreviewFrameHandler =
    std::function<void(TFFmpeg& task, const TBitmap& bitmap, int frameNumber, int64_t pts, TPostHook kind)>;

// One task of the conversion component: an engine with a probe and the
// caller's option records per input and output, and the frame stage.
class TFFmpeg : public TCustomFFmpeg {
 public:
  TFFmpeg();
  ~TFFmpeg() override;

  TAVProbe& InputProbe(int index);
  void SetInputOptions(int index, const TInputOptions& options);
  void SetOutputOptions(int index, const TOutputOptions& options);
  void ResetInputOptions(int index);
  void ResetOutputOptions(int index);
  const TInputOptions* InputOptions(int index) const { return FInputOptions.at(static_cast<size_t>(index)).get(); }
  const TOutputOptions* OutputOptions(int index) const { return FOutputOptions.at(static_cast<size_t>(index)).get(); }
  void ApplyExtOptions(const std::string& text, int category);

  // Overlay settings of the output, read by the application's hook handler.
  int32_t WaterMarkEnabled = 0;
  std::string WaterMarkImageFileName;
  TBitmap* FBitmapWM = nullptr;
  int32_t AddImgEnabled = 0;
  std::string AddImageFileName;
  int32_t AddImageLeft = 0;
  int32_t AddImageTop = 0;
  int32_t AlphaBlendValue = 0;
  int32_t TransparentColor = 0;
  TBitmap* FBitmapImg = nullptr;
  int32_t AddTxetEnabled = 0;
  std::string AddTxet;
  int32_t AddTextLeft = 0;
  int32_t AddTextTop = 0;
  std::string AddTextFontDalogName;
  int32_t AddTextFontDalogSize = 0;
  int32_t AddTextFontDalogColor = 0;
  TFontStyles AddTextFontDalogStyle;

  // Frame stage.
  TCustomHookHandler FOnCustomHook;
  TPreviewFrameHandler FOnPreviewFrame;
  int FHookFrameNumber = 0;

 protected:
  bool PreProcessVideoFrame(TAVInputStream& ist, AVFrame* picture) override;
  void RunPostHooks(TAVOutputStream& ost, const AVFrame* picture) override;
  bool HasCustomHook() const override { return static_cast<bool>(FOnCustomHook); }
  void CleanupTask() override;

 private:
  void DetachInputProbes();
  bool RunCustomHook(AVFrame* picture, int64_t pts);
  bool Deinterlace(const AVFrame* source, AVFrame* target);
  bool WriteBack(AVFrame* picture);

  std::array<std::unique_ptr<TAVProbe>, MAX_FILES> FAVProbes;
  std::array<std::unique_ptr<TInputOptions>, MAX_FILES> FInputOptions;
  std::array<std::unique_ptr<TOutputOptions>, MAX_FILES> FOutputOptions;

  TFramePtr FHookBuf;
  TRGBConvertContext FHookContext;
  TRGBConvertContext FPostContext;
  int64_t preview_last_time = 0;
  int64_t preview_cur_time = 0;
  TFrameHookList FFirstHook;
  TFilterGraphPtr FDeinterlaceGraph;
  AVFilterContext* FDeinterlaceSource = nullptr;
  AVFilterContext* FDeinterlaceSink = nullptr;
};

}  // namespace vexmora
