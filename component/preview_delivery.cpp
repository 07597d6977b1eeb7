#include "component/preview_delivery.h"

#include <utility>
#include <vector>

#include "platform/main_thread.h"

namespace vexmora {

TPreviewDelivery::TPreviewDelivery(TShow show, TEnded ended) : FShow(std::move(show)), FEnded(std::move(ended)) {}

TPreviewDelivery::~TPreviewDelivery() {
  {
    std::lock_guard<std::mutex> guard(FLock);
    if (!FThread.Started()) return;
    FEnding = true;
    FOpen = false;
    FSlots.clear();
  }
  FChanged.notify_all();
  // The thread may be waiting for the main thread to serve its call: the
  // join serves it.
  FThread.Join();
}

void TPreviewDelivery::Offer(TFFmpeg& task, const TBitmap& bitmap, int frameNumber, int64_t pts, TPostHook kind) {
  {
    std::lock_guard<std::mutex> guard(FLock);
    if (!FOpen) return;
    TSlot& slot = FSlots[&task];
    slot.Bitmap = bitmap;  // reuses the slot's pixel memory
    slot.FrameNumber = frameNumber;
    slot.PTS = pts;
    slot.Kind = kind;
    slot.Fresh = true;
    if (!FThread.Started() && !FThread.Start([this] { Run(); })) {
      // No thread to show pictures with: the conversion goes on without them.
      FSlots.erase(&task);
      return;
    }
  }
  FChanged.notify_all();
}

void TPreviewDelivery::Ended(TFFmpeg& task) {
  {
    std::lock_guard<std::mutex> guard(FLock);
    const auto slot = FSlots.find(&task);
    if (slot == FSlots.end()) return;
    slot->second.Ended = true;
    slot->second.Fresh = true;
  }
  FChanged.notify_all();
}

void TPreviewDelivery::Close() {
  std::lock_guard<std::mutex> guard(FLock);
  FOpen = false;
  FSlots.clear();
}

void TPreviewDelivery::Open() {
  std::lock_guard<std::mutex> guard(FLock);
  FOpen = !FEnding;
}

void TPreviewDelivery::Forget(const TFFmpeg& task) {
  std::lock_guard<std::mutex> guard(FLock);
  FSlots.erase(const_cast<TFFmpeg*>(&task));
}

void TPreviewDelivery::Run() {
  std::unique_lock<std::mutex> guard(FLock);
  for (;;) {
    FChanged.wait(guard, [this] {
      if (FEnding) return true;
      for (const auto& [task, slot] : FSlots)
        if (slot.Fresh) return true;
      return false;
    });
    if (FEnding) break;
    guard.unlock();
    try {
      SyncCall([this] { ShowFresh(); });
    } catch (...) {
      // A failing handler costs one picture, not the delivery.
    }
    guard.lock();
  }
}

// Main thread. Pictures are taken out under the lock and shown without it,
// so a worker offering the next one never waits for a handler.
void TPreviewDelivery::ShowFresh() {
  struct TTaken {
    TFFmpeg* Task;
    TSlot Slot;
  };
  std::vector<TTaken> taken;
  {
    std::lock_guard<std::mutex> guard(FLock);
    for (auto& [task, slot] : FSlots) {
      if (!slot.Fresh) continue;
      slot.Fresh = false;
      taken.push_back({task, slot});
    }
  }
  for (TTaken& picture : taken) {
    {
      // A task forgotten meanwhile (removed by an earlier handler) is skipped.
      std::lock_guard<std::mutex> guard(FLock);
      const auto slot = FSlots.find(picture.Task);
      if (!FOpen || slot == FSlots.end()) continue;
      if (picture.Slot.Ended) FSlots.erase(slot);
    }
    if (picture.Slot.Ended)
      FEnded(*picture.Task);
    else
      FShow(*picture.Task, picture.Slot.Bitmap, picture.Slot.FrameNumber, picture.Slot.PTS, picture.Slot.Kind);
  }
}

}  // namespace vexmora
