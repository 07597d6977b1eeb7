#include "profiles/clip_trim.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vexmora {

std::string TrimTimeText(int64_t microseconds) {
  const int64_t time = microseconds < 0 ? 0 : microseconds;
  char text[32];
  std::snprintf(text, sizeof text, "%.2d:%.2d:%.2d.%.3d", static_cast<int>(time / 3600000000),
                static_cast<int>(time / 60000000 % 60), static_cast<int>(time / 1000000 % 60),
                static_cast<int>(time % 1000000 / 1000));
  return text;
}

int SliderStep(int maximum) {
  if (maximum <= 9) return 2;
  if (maximum >= 100) return maximum / 20;
  return 5;
}

int64_t SliderFrames(const TTrimMedia& media) {
  if (media.HasVideo && media.FrameRateDen > 0) {
    const int64_t duration = media.VideoDuration > 0 ? media.VideoDuration : media.Duration;
    if (duration <= 0) return 0;
    return std::llround(static_cast<double>(duration) / 1e6 * media.FrameRateNum / media.FrameRateDen);
  }
  if (media.Duration <= 0) return 0;
  return std::llround(static_cast<double>(media.Duration) / 1e6 * 10);
}

bool SliderUsable(const TTrimMedia& media) { return media.Duration >= 0 && !media.StillImages; }

int64_t TimeAtPosition(int position, int maximum, int64_t duration) {
  if (maximum <= 0) return 0;
  return std::llround(static_cast<double>(position) / maximum * static_cast<double>(duration));
}

int PositionAtTime(int64_t time, int maximum, int64_t duration) {
  if (duration <= 0 || maximum <= 0) return 0;
  const int64_t position = std::llround(static_cast<double>(maximum) * static_cast<double>(time) / duration);
  return static_cast<int>(std::clamp<int64_t>(position, 0, maximum));
}

TSliderMove SliderMoveOf(int position, int lastPosition) {
  if (position == lastPosition) return TSliderMove::None;
  if (position == lastPosition + 1) return TSliderMove::NextFrame;
  if (position == lastPosition - 1) return TSliderMove::PreviousFrame;
  return TSliderMove::Seek;
}

void TClipMarks::Reset() { *this = TClipMarks(); }

void TClipMarks::Restore(const TOutFileSet& entry) {
  Reset();
  if (entry.trcPreviewSelEnd == 0) return;
  FStart = entry.trcPreviewSelStart;
  FEnd = entry.trcPreviewSelEnd;
  FStartPosition = entry.StartPositionFrames;
  FEnabled = FEnd > 0 && FStart < FEnd;
}

void TClipMarks::SetStart(int64_t time, int64_t sliderPosition) {
  FStart = time;
  FStartPosition = sliderPosition;
  FEnabled = FEnd > FStart;
}

void TClipMarks::SetEnd(int64_t time) {
  FEnd = time;
  FEnabled = FEnd > 0 && FEnd > FStart;
}

TClipState TClipMarks::ClipState(bool trimChecked) const {
  TClipState clip;
  clip.Enabled = FEnabled;
  clip.Checked = trimChecked && FEnabled;
  clip.Start = FStart;
  clip.End = FEnd;
  return clip;
}

void TClipMarks::Store(TOutFileSet& entry, bool trimChecked) const {
  entry.trcPreviewSelStart = FStart;
  entry.trcPreviewSelEnd = FEnd;
  entry.StartPositionFrames = FStartPosition;
  entry.chkCutClipChecked = trimChecked;
}

}  // namespace vexmora
