#pragma once

#include "probe/av_probe.h"

namespace vexmora {

// Closes the probe when a step that opened a file in it is over, however it ends.
class TProbeCloser {
 public:
  explicit TProbeCloser(TCustomAVProbe& probe) : FProbe(probe) {}
  ~TProbeCloser() { FProbe.CloseFile(); }
  TProbeCloser(const TProbeCloser&) = delete;
  TProbeCloser& operator=(const TProbeCloser&) = delete;

 private:
  TCustomAVProbe& FProbe;
};

}  // namespace vexmora
