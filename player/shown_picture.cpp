/*
 * Keeps the picture on screen and its time together, changing and copying both under one lock so
 * that they match.
 */
#include "player/shown_picture.h"

#include <utility>

namespace vexmora::player {

void TShownPicture::Publish(std::unique_ptr<TBitmap>& picture, int64_t pts) {
  std::lock_guard<std::mutex> guard(FLock);
  std::swap(FCurrent, picture);
  FPTS = pts;
}

void TShownPicture::Clear() {
  // Declared before the guard, so the old bitmap is freed after the lock is released.
  std::unique_ptr<TBitmap> gone;
  std::lock_guard<std::mutex> guard(FLock);
  gone = std::move(FCurrent);
  FPTS = -1;
}

bool TShownPicture::CopyTo(TBitmap& bitmap, int64_t& pts) const {
  std::lock_guard<std::mutex> guard(FLock);
  if (!FCurrent) return false;
  bitmap = *FCurrent;
  pts = FPTS;
  return true;
}

}  // namespace vexmora::player
