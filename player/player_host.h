#pragma once

#include <cstdint>
#include <string>

#include "medialib/logger.h"
#include "medialib/rgb_convert.h"
#include "platform/waits.h"
#include "platform/worker_thread.h"

namespace vexmora::player {

struct TVideoState;

// What the playback threads need from the player component that owns them.
// The component stops every thread before any part of it is destroyed.
class TPlayerHost {
 public:
  virtual ~TPlayerHost() = default;

  // Logs a line with the player as sender.
  virtual void Log(TLogLevel level, const std::string& text) = 0;
  // Logs at error level and keeps the text as `LastErrMsg`.
  virtual void ReportError(const std::string& text) = 0;

  // Set when a picture was decoded (or none will come); reset by seeks.
  virtual TSignalEvent& PictEvent() = 0;
  // Set when a pending seek was served.
  virtual TSignalEvent& SeekEvent() = 0;
  // Serialises the event loop's work on the open file with the read thread's
  // stream switches and with closing.
  virtual TServedMutex& DataLock() = 0;

  virtual float AspectRatio() const = 0;
  virtual bool VerticalFlip() const = 0;
  virtual bool Mute() const = 0;
  virtual int AudioVolume() const = 0;
  virtual void SetAudioCallbackTime(int64_t time) = 0;
  virtual int64_t AudioCallbackTime() const = 0;

  // The hook: true when `OnHook` is to see each picture.
  virtual bool HookActive() const = 0;
  virtual TRGBConvertContext& HookContext() = 0;
  // Calls `OnHook`; false when the handler failed (already logged).
  virtual bool CallHook(TBitmap& bitmap, int64_t pts) = 0;
};

}  // namespace vexmora::player
