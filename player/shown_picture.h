#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/bitmap.h"

namespace vexmora::player {

// The picture on screen: the event loop publishes each picture it hands to
// the display sink, and `CurrentFrame` copies it (pixels and time together)
// from the caller's thread. The lock is held only for a swap or a copy.
class TShownPicture {
 public:
  // Event loop: `picture` (just converted) becomes the picture on screen; it
  // gets back the bitmap of the one before, to be reused.
  void Publish(std::unique_ptr<TBitmap>& picture, int64_t pts);
  // Event loop: the picture on screen, or null. Only the event loop changes
  // it, so it may use it without the lock.
  const TBitmap* Current() const { return FCurrent.get(); }
  int64_t PTS() const { return FPTS; }
  // Event loop: nothing is on screen any more.
  void Clear();

  // Any thread: copies the picture on screen; false when there is none.
  bool CopyTo(TBitmap& bitmap, int64_t& pts) const;

 private:
  mutable std::mutex FLock;
  std::unique_ptr<TBitmap> FCurrent;
  int64_t FPTS = -1;
};

}  // namespace vexmora::player
