/*
 * Lets the user walk through a file's frames with a slider and step buttons and mark where a clip
 * starts and ends. SetAVProbe clears the page, attaches the probe and decodes a first frame; after
 * that the slider and the buttons ask the probe for a frame, and ShowDecodedFrame puts its time,
 * position and picture on screen. m_currentPTS holds the time last shown, which the mark buttons
 * hand to m_marks. m_changing is raised around slider changes made by the code, because setValue
 * emits valueChanged and would otherwise start another decode.
 */
#include "app/gui/editors/pages/trim_page.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "probe/av_probe.h"
#include "profiles/language_texts.h"
#include "app/gui/editors/controls/option_controls.h"
#include "app/gui/editors/controls/qt_text.h"
#include "app/gui/editors/controls/widget_naming.h"

namespace vexmora {

namespace {

QToolButton* StepButton(const char* name, QStyle::StandardPixmap icon, QWidget* parent) {
  auto* button = Named(new QToolButton(parent), name);
  button->setIcon(parent->style()->standardIcon(icon));
  return button;
}

// The step buttons show an icon and no text, so the tip also serves as the name that screen
// readers announce.
void SetTip(QToolButton& button, const std::string& tip) {
  button.setToolTip(ToQString(tip));
  button.setAccessibleName(ToQString(tip));
}

QLineEdit* TimeField(const char* name, QWidget* parent) {
  auto* field = Named(new QLineEdit(parent), name);
  // The text only mirrors a mark; typing here would change what is shown without changing m_marks.
  field->setReadOnly(true);
  field->setMaximumWidth(110);
  return field;
}

}  // namespace

TrimPage::TrimPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("tabTrim"));
  m_view = new FrameView(this);
  trcPreview = Named(new QSlider(Qt::Horizontal, this), "trcPreview");
  JumpToClicks(*trcPreview);
  lblPTS = Named(new QLabel(this), "lblPTS");
  btnGoClipStart = StepButton("btnGoClipStart", QStyle::SP_MediaSkipBackward, this);
  btnPrevKeyFrame = StepButton("btnPrevKeyFrame", QStyle::SP_MediaSeekBackward, this);
  btnPrevFrame = StepButton("btnPrevFrame", QStyle::SP_ArrowLeft, this);
  btnNextFrame = StepButton("btnNextFrame", QStyle::SP_ArrowRight, this);
  btnNextKeyFrame = StepButton("btnNextKeyFrame", QStyle::SP_MediaSeekForward, this);
  btnGoClipEnd = StepButton("btnGoClipEnd", QStyle::SP_MediaSkipForward, this);

  grpCutClip = Named(new QGroupBox(this), "grpCutClip");
  btnStartTime = Named(new QPushButton(grpCutClip), "btnStartTime");
  btnEndTime = Named(new QPushButton(grpCutClip), "btnEndTime");
  edtStartTime = TimeField("edtStartTime", grpCutClip);
  edtEndTime = TimeField("edtEndTime", grpCutClip);
  chkCutClip = Named(new QCheckBox(grpCutClip), "chkCutClip");
  auto* clip = new QGridLayout(grpCutClip);
  clip->addWidget(btnStartTime, 0, 0);
  clip->addWidget(edtStartTime, 0, 1);
  clip->addWidget(btnEndTime, 0, 2);
  clip->addWidget(edtEndTime, 0, 3);
  clip->addWidget(chkCutClip, 0, 4);
  // Column 5 holds no widget: giving it the stretch keeps the controls together at the left when
  // the box widens.
  clip->setColumnStretch(5, 1);

  auto* steps = new QHBoxLayout;
  for (QToolButton* button :
       {btnGoClipStart, btnPrevKeyFrame, btnPrevFrame, btnNextFrame, btnNextKeyFrame, btnGoClipEnd})
    steps->addWidget(button);
  steps->addStretch();
  steps->addWidget(lblPTS);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_view, 1);
  layout->addWidget(trcPreview);
  layout->addLayout(steps);
  layout->addWidget(grpCutClip);

  connect(trcPreview, &QSlider::valueChanged, this, &TrimPage::OnSliderMoved);
  connect(btnNextFrame, &QToolButton::clicked, this, &TrimPage::NextFrame);
  connect(btnPrevFrame, &QToolButton::clicked, this, &TrimPage::PreviousFrame);
  connect(btnNextKeyFrame, &QToolButton::clicked, this, &TrimPage::NextKeyFrame);
  connect(btnPrevKeyFrame, &QToolButton::clicked, this, &TrimPage::PreviousKeyFrame);
  connect(btnGoClipStart, &QToolButton::clicked, this, &TrimPage::GoToClipStart);
  connect(btnGoClipEnd, &QToolButton::clicked, this, &TrimPage::GoToClipEnd);
  connect(btnStartTime, &QPushButton::clicked, this, &TrimPage::SetStartTime);
  connect(btnEndTime, &QPushButton::clicked, this, &TrimPage::SetEndTime);
  // Both calls write to the widgets created above, so they come last.
  UpdateLanguage();
  Reset();
}

void TrimPage::UpdateLanguage() {
  const TOutputSettingsTexts& texts = LanguageTexts().OutputSettings;
  grpCutClip->setTitle(ToQString(texts.Trimclip));
  btnStartTime->setText(ToQString(texts.SeStartTime));
  btnEndTime->setText(ToQString(texts.SetEndTime));
  chkCutClip->setText(ToQString(texts.EnableTrim));
  SetTip(*btnGoClipStart, texts.ClipStartHint);
  SetTip(*btnPrevKeyFrame, texts.PrevKeyFrameHint);
  SetTip(*btnPrevFrame, texts.PrevFrameHint);
  SetTip(*btnNextFrame, texts.NextFrameHint);
  SetTip(*btnNextKeyFrame, texts.NextKeyFrameHint);
  SetTip(*btnGoClipEnd, texts.ClipEndHint);
  ShowTimeLabel();
}

// Leaves m_probe alone: the constructor runs this while it is still null, and SetAVProbe replaces
// it right afterwards.
void TrimPage::Reset() {
  m_duration = 0;
  m_frames = 0;
  m_currentPTS = 0;
  m_hasVideo = false;
  m_marks.Reset();
  m_bitmap = TBitmap();
  m_view->Clear();
  {
    // OnSliderMoved would still find the previous probe here, so the signal is held back while the
    // handle returns to 0.
    const QSignalBlocker blocker(trcPreview);
    trcPreview->setEnabled(false);
    trcPreview->setValue(0);
  }
  // With m_frames at 0 the old maximum stays; the call brings the page step and m_lastPosition in
  // line with position 0.
  ApplySliderScale();
  chkCutClip->setEnabled(false);
  chkCutClip->setChecked(false);
  edtStartTime->setText(QStringLiteral("00:00:00"));
  edtEndTime->setText(QStringLiteral("00:00:00"));
  ShowTimeLabel();
}

void TrimPage::SetAVProbe(TAVProbe* probe) {
  Reset();
  m_probe = probe;
  if (m_probe == nullptr) return;
  const TFileStreamInfo file = m_probe->GetFileStreamInfo();
  TTrimMedia media;
  media.Duration = file.Duration;
  media.StillImages = m_probe->GetFormatName() == "image2";
  media.HasVideo = m_probe->FirstVideoStreamIndex() >= 0;
  // Without a video stream the video fields of `media` keep their initial values, and the page
  // shows times only.
  if (media.HasVideo) {
    const TVideoStreamInfo video = m_probe->GetFirstVideoStreamInfo();
    media.VideoDuration = video.DurationScaled;
    media.FrameRateNum = video.FrameRate.num;
    media.FrameRateDen = video.FrameRate.den;
  }
  m_hasVideo = media.HasVideo;
  trcPreview->setEnabled(SliderUsable(media));
  // A negative duration counts as 0, which ShowDecodedFrame takes as a sign not to turn times into
  // slider positions.
  m_duration = std::max<int64_t>(media.Duration, 0);
  m_frames = SliderFrames(media);
  // Needs m_duration, and comes before the new scale: the frame's position is set against the old
  // maximum, and ApplySliderScale then carries it over in proportion.
  if (m_hasVideo && m_probe->Decode(m_probe->FirstVideoStreamIndex())) ShowDecodedFrame();
  ApplySliderScale();
}

// Changes the slider's range to the frame count while keeping the handle at the same fraction.
// With value 25 of 100 and 1000 frames, the fraction 0.25 is taken first and the handle ends at
// 250. Signals are blocked, so rescaling decodes nothing.
void TrimPage::ApplySliderScale() {
  const QSignalBlocker blocker(trcPreview);
  const double relative = trcPreview->maximum() > 0 ? double(trcPreview->value()) / trcPreview->maximum() : 0;
  // Slider positions are int, so larger frame counts are capped; a count of 0 leaves the maximum
  // as it is.
  if (m_frames > 0) trcPreview->setMaximum(static_cast<int>(std::min<int64_t>(m_frames, INT32_MAX)));
  trcPreview->setPageStep(SliderStep(trcPreview->maximum()));
  trcPreview->setValue(static_cast<int>(std::lround(relative * trcPreview->maximum())));
  m_lastPosition = trcPreview->value();
}

// A maximum of 0 pulls the handle to 0, which emits valueChanged if it stood elsewhere; with
// video, m_changing makes OnSliderMoved ignore that.
void TrimPage::Release() {
  m_changing = true;
  trcPreview->setMaximum(0);
  m_changing = false;
}

void TrimPage::Restore(const TOutFileSet& entry) {
  m_marks.Restore(entry);
  chkCutClip->setChecked(entry.chkCutClipChecked);
  // A zero here leaves the slider and both time texts untouched. Otherwise the handle moves under
  // m_changing, so a file with video keeps its current picture instead of seeking.
  if (entry.trcPreviewSelEnd != 0) {
    m_changing = true;
    trcPreview->setValue(static_cast<int>(entry.StartPositionFrames));
    m_lastPosition = trcPreview->value();
    m_changing = false;
    edtStartTime->setText(ToQString(TrimTimeText(m_marks.Start())));
    edtEndTime->setText(ToQString(TrimTimeText(m_marks.End())));
  }
  ShowMarks();
  // Must follow ShowMarks, which sets the enabled state from the restored marks: a stored tick is
  // dropped when those marks do not allow trimming.
  chkCutClip->setChecked(chkCutClip->isChecked() && chkCutClip->isEnabled());
}

void TrimPage::Store(TOutFileSet& entry) const { m_marks.Store(entry, chkCutClip->isChecked()); }

TClipState TrimPage::ClipState() const { return m_marks.ClipState(chkCutClip->isChecked()); }

void TrimPage::ShowTimeLabel() {
  lblPTS->setText(ToQString(LanguageTexts().OutputSettings.PTS + TrimTimeText(m_currentPTS)));
}

void TrimPage::ShowMarks() { chkCutClip->setEnabled(m_marks.TrimEnabled()); }

bool TrimPage::CanStep() const { return m_probe != nullptr && m_hasVideo && trcPreview->isEnabled(); }

// Call only after a successful decode, with m_probe set. The time label is updated even if copying
// the picture fails, in which case the previous picture stays.
void TrimPage::ShowDecodedFrame() {
  m_currentPTS = m_probe->FrameInfo().PTS;
  ShowTimeLabel();
  // During a slider move m_changing is already set, so the handle stays where the user put it.
  // After a button step it is clear, and the handle follows the frame.
  if (!m_changing && m_duration > 0) {
    m_changing = true;
    trcPreview->setValue(PositionAtTime(m_currentPTS, trcPreview->maximum(), m_duration));
    m_lastPosition = trcPreview->value();
    m_changing = false;
  }
  if (m_probe->CopyToBitmap(m_bitmap)) m_view->Show(m_bitmap);
}

// Turns a handle movement into a decode. The new position is compared with m_lastPosition to tell
// a step to the neighbouring frame, which the probe can decode directly, from a jump, which needs
// a seek.
void TrimPage::OnSliderMoved(int position) {
  if (m_probe == nullptr) return;
  // Without video there is nothing to decode, so the position alone gives the time. This comes
  // before the m_changing test, so moves made by the code, as in Restore, update the time too.
  if (!m_hasVideo) {
    m_currentPTS = TimeAtPosition(position, trcPreview->maximum(), m_duration);
    ShowTimeLabel();
    return;
  }
  if (m_changing || !trcPreview->isEnabled()) return;
  const TSliderMove move = SliderMoveOf(position, m_lastPosition);
  if (move == TSliderMove::None) return;
  m_changing = true;
  switch (move) {
    case TSliderMove::NextFrame:
      if (m_probe->Decode(-1)) ShowDecodedFrame();
      break;
    case TSliderMove::PreviousFrame:
      if (m_probe->DecodePreviousFrame(-1)) ShowDecodedFrame();
      break;
    default:
      SeekAndShow(TimeAtPosition(position, trcPreview->maximum(), m_duration), TAVProbe::TSeekStart::PlainSeekFirst);
      break;
  }
  // Recorded even when decoding failed, so the next move is measured from where the handle really
  // stands.
  m_lastPosition = trcPreview->value();
  m_changing = false;
}

// Does not check m_probe; callers do. If the probe finds no frame, the picture, time and handle
// stay as they were.
void TrimPage::SeekAndShow(int64_t target, TAVProbe::TSeekStart start) {
  if (m_probe->DecodeFrameAt(target, start)) ShowDecodedFrame();
}

// Like the other step commands, does nothing unless CanStep allows it, and keeps the current frame
// when the probe has none to give, for instance at the end of the file.
void TrimPage::NextFrame() {
  if (CanStep() && m_probe->Decode(-1)) ShowDecodedFrame();
}

void TrimPage::PreviousFrame() {
  if (CanStep() && m_probe->DecodePreviousFrame(-1)) ShowDecodedFrame();
}

void TrimPage::NextKeyFrame() {
  if (CanStep() && m_probe->DecodeNextKeyFrame(-1)) ShowDecodedFrame();
}

void TrimPage::PreviousKeyFrame() {
  if (CanStep() && m_probe->DecodePreviousKeyFrame(-1)) ShowDecodedFrame();
}

// A mark is a frame between key frames: decoding starts at the key frame
// before it, so the marked frame is shown, not the next key frame.
void TrimPage::GoToClipStart() {
  if (CanStep() && m_marks.StartSet()) SeekAndShow(m_marks.Start(), TAVProbe::TSeekStart::KeyFrameBefore);
}

void TrimPage::GoToClipEnd() {
  if (CanStep() && m_marks.EndSet()) SeekAndShow(m_marks.End(), TAVProbe::TSeekStart::KeyFrameBefore);
}

// Marks the time on display rather than one computed from the handle, since several frames may
// share one position. The handle's position is passed along for the start mark only.
void TrimPage::SetStartTime() {
  m_marks.SetStart(m_currentPTS, trcPreview->value());
  edtStartTime->setText(ToQString(TrimTimeText(m_currentPTS)));
  ShowMarks();
}

void TrimPage::SetEndTime() {
  m_marks.SetEnd(m_currentPTS);
  edtEndTime->setText(ToQString(TrimTimeText(m_currentPTS)));
  // The new mark may make trimming possible or rule it out, so the check box is enabled or
  // disabled again after each change.
  ShowMarks();
}

}  // namespace vexmora
