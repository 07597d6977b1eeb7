#pragma once

// The Trim page: the file's frames on a slider, stepping frame by frame and
// from key frame to key frame, and the clip's start and end marks. All
// decoding goes through the probe the editor was given, in the GUI thread;
// one step decodes one frame.

#include <QWidget>
#include <cstdint>

#include "platform/bitmap.h"
#include "probe/av_probe.h"
#include "profiles/clip_trim.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QToolButton;

namespace vexmora {

class FrameView;

class TrimPage : public QWidget {
  Q_OBJECT

 public:
  explicit TrimPage(QWidget* parent = nullptr);

  // Resets the page and shows the first frame of the probe's file (the probe
  // stays the caller's; null detaches).
  void SetAVProbe(TAVProbe* probe);
  // The clip of a stored entry.
  void Restore(const TOutFileSet& entry);
  void Store(TOutFileSet& entry) const;
  TClipState ClipState() const;
  // Stops the slider from decoding (the window is hidden).
  void Release();
  void UpdateLanguage();

  // The frame on display.
  int64_t CurrentPTS() const { return m_currentPTS; }
  const TClipMarks& Marks() const { return m_marks; }
  const FrameView& View() const { return *m_view; }

  void NextFrame();
  void PreviousFrame();
  void NextKeyFrame();
  void PreviousKeyFrame();
  void GoToClipStart();
  void GoToClipEnd();
  void SetStartTime();
  void SetEndTime();

  QGroupBox* grpCutClip;
  QSlider* trcPreview;
  QLabel* lblPTS;
  QLineEdit* edtStartTime;
  QLineEdit* edtEndTime;
  QPushButton* btnStartTime;
  QPushButton* btnEndTime;
  QCheckBox* chkCutClip;
  QToolButton* btnPrevKeyFrame;
  QToolButton* btnPrevFrame;
  QToolButton* btnNextFrame;
  QToolButton* btnNextKeyFrame;
  QToolButton* btnGoClipStart;
  QToolButton* btnGoClipEnd;

 private:
  void Reset();
  void ApplySliderScale();
  void OnSliderMoved(int position);
  // Shows the probe's frame and moves the slider to its time.
  void ShowDecodedFrame();
  void SeekAndShow(int64_t target, TAVProbe::TSeekStart start);
  void ShowTimeLabel();
  void ShowMarks();
  bool CanStep() const;

  FrameView* m_view;
  TAVProbe* m_probe = nullptr;
  TBitmap m_bitmap;
  int64_t m_duration = 0;
  int64_t m_frames = 0;
  bool m_hasVideo = false;
  bool m_changing = false;
  int64_t m_currentPTS = 0;
  int m_lastPosition = 0;
  TClipMarks m_marks;
};

}  // namespace vexmora
