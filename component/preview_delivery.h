#pragma once

// Preview pictures travel from a task's worker to the main thread without
// the worker ever waiting for the main thread: the worker copies the picture
// into its task's slot (a newer picture replaces one not shown yet), a
// delivery thread asks the main thread to take what the slots hold, and the
// main thread shows each task's newest picture.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "engine/task_settings.h"
#include "platform/bitmap.h"
#include "platform/worker_thread.h"

namespace vexmora {

class TFFmpeg;

class TPreviewDelivery {
 public:
  // Main thread: shows one picture of `task`; `kind` says what for
  // (phBitmap: the preview-picture event, phPreview: the task's preview tab).
  using TShow = std::function<void(TFFmpeg& task, const TBitmap& bitmap, int frameNumber, int64_t pts,
                                   TPostHook kind)>;
  // Main thread: the task's run is over; its preview may go.
  using TEnded = std::function<void(TFFmpeg& task)>;
  TPreviewDelivery(TShow show, TEnded ended);
  // Main thread: ends the delivery thread, serving its last call.
  ~TPreviewDelivery();
  TPreviewDelivery(const TPreviewDelivery&) = delete;
  TPreviewDelivery& operator=(const TPreviewDelivery&) = delete;

  // A task's worker: never waits for the main thread.
  void Offer(TFFmpeg& task, const TBitmap& bitmap, int frameNumber, int64_t pts, TPostHook kind);
  // The task's worker at its end: a task that offered pictures hears of it in
  // the main thread after its last picture.
  void Ended(TFFmpeg& task);
  // Main thread, before tasks go: pictures waiting for them are dropped, and
  // while closed nothing more is taken.
  void Close();
  void Open();
  // Main thread, before one task goes.
  void Forget(const TFFmpeg& task);

 private:
  struct TSlot {
    TBitmap Bitmap;
    int FrameNumber = 0;
    int64_t PTS = 0;
    TPostHook Kind = phBitmap;
    bool Fresh = false;
    bool Ended = false;
  };

  void Run();
  void ShowFresh();

  TShow FShow;
  TEnded FEnded;
  std::mutex FLock;  // guards everything below
  std::condition_variable FChanged;
  std::map<TFFmpeg*, TSlot> FSlots;
  bool FOpen = true;
  bool FEnding = false;
  TWorkerThread FThread;  // started with the first picture
};

}  // namespace vexmora
