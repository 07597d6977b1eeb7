#pragma once

// The Trim page of the option editor without its widgets: the frame slider's
// scale, the time under a slider position and back, how a slider move is
// carried out, and the clip's start and end marks with the trim box's rule.

#include <cstdint>
#include <limits>
#include <string>

#include "profiles/out_file_set.h"
#include "profiles/output_composition.h"

namespace vexmora {

// "hh:mm:ss.mmm" of a time in microseconds.
std::string TrimTimeText(int64_t microseconds);

// The slider's page step for its maximum: 2 up to 9, maximum / 20 from 100,
// 5 between.
int SliderStep(int maximum);

// What the probe tells about the file, for the slider.
struct TTrimMedia {
  int64_t Duration = -1;               // µs, -1 when unknown
  bool HasVideo = false;
  int64_t VideoDuration = -1;          // the first video stream's own duration, µs
  int32_t FrameRateNum = 0;            // its frame rate
  int32_t FrameRateDen = 0;
  bool StillImages = false;            // an image sequence
};

// Slider steps over the file: one per frame at the video stream's rate, or
// ten per second without video; 0 when the duration is unknown.
int64_t SliderFrames(const TTrimMedia& media);
// The slider can move only over a file with a known duration that is not an
// image sequence.
bool SliderUsable(const TTrimMedia& media);

// Slider position <-> time, both rounded; 0 without a usable maximum.
int64_t TimeAtPosition(int position, int maximum, int64_t duration);
int PositionAtTime(int64_t time, int maximum, int64_t duration);

// How a slider move to `position` is carried out from `lastPosition`.
enum class TSliderMove { None, NextFrame, PreviousFrame, Seek };
TSliderMove SliderMoveOf(int position, int lastPosition);

// The clip marks. A reset leaves start at the largest and end at the
// smallest time, so that neither counts until set.
class TClipMarks {
 public:
  void Reset();
  // From a stored entry: the trim box is usable only for a stored end after the start.
  void Restore(const TOutFileSet& entry);
  void SetStart(int64_t time, int64_t sliderPosition);
  void SetEnd(int64_t time);

  int64_t Start() const { return FStart; }
  int64_t End() const { return FEnd; }
  int64_t StartPosition() const { return FStartPosition; }
  bool StartSet() const { return FStart != std::numeric_limits<int64_t>::max(); }
  bool EndSet() const { return FEnd != std::numeric_limits<int64_t>::min(); }
  // The trim box's enabled state.
  bool TrimEnabled() const { return FEnabled; }
  // What composing sees of the clip with the trim box as shown.
  TClipState ClipState(bool trimChecked) const;
  // Puts the marks into a list entry as they are (unset marks included, so
  // that restoring them gives the same trim box).
  void Store(TOutFileSet& entry, bool trimChecked) const;

 private:
  int64_t FStart = std::numeric_limits<int64_t>::max();
  int64_t FEnd = std::numeric_limits<int64_t>::min();
  int64_t FStartPosition = 0;
  bool FEnabled = false;
};

}  // namespace vexmora
