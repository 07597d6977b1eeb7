#include "app/gui/preview_control.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QSlider>
#include <QTableView>
#include <QToolButton>

#include "app/core/app_core.h"
#include "app/gui/list_commands.h"
#include "app/gui/list_panel.h"
#include "app/gui/main_window.h"
#include "app/gui/preview_display.h"
#include "app/gui/preview_panel.h"
#include "app/gui/editors/controls/qt_text.h"

namespace vexmora {

namespace {

// The row kind of a still-picture input.
constexpr const char* StillPictureKind = "2";

}  // namespace

PreviewControl::PreviewControl(MainWindow& window, PreviewPanel& panel)
    : QObject(&window), m_main(window), m_panel(panel), m_player(std::make_unique<TFFPlayer>()) {
  m_player->SetOnFileOpen([this](TCustomPlayer*, int64_t duration, int32_t, int32_t, int32_t&, int32_t&) {
    OnFileOpen(duration);
  });
  m_player->SetOnPosition([this](TCustomPlayer*, int64_t pts) { OnPosition(pts); });
  m_player->SetOnState([this](TCustomPlayer*, TPlayState state) { OnState(state); });

  connect(panel.btnPlay, &QToolButton::clicked, this, &PreviewControl::Play);
  connect(panel.btnPuasePlay, &QToolButton::clicked, this, &PreviewControl::Pause);
  connect(panel.btnStopPlay, &QToolButton::clicked, this, &PreviewControl::Stop);
  QSlider* slider = panel.tbPosition;
  connect(slider, &QSlider::sliderPressed, this, [this] { m_userMove = true; });
  connect(slider, &QSlider::sliderMoved, this, [this] {
    if (m_userMove) SeekToSlider();
  });
  connect(slider, &QSlider::sliderReleased, this, [this] {
    m_userMove = false;
    SeekToSlider();
  });
  // A click beside the handle or a key moves the slider a step: seek there.
  connect(slider, &QSlider::actionTriggered, this, [this](int action) {
    if (action != QAbstractSlider::SliderMove) SeekToSlider();
  });
  connect(panel.pnlDisplay, &PreviewDisplay::resized, this, [this] {
    if (m_flags.Opened) m_player->UpdateScreenPosition();
  });
  connect(&window.Editing(), &ListCommands::previewRequested, this, &PreviewControl::ShowRow);
}

PreviewControl::~PreviewControl() {
  // No more player events once the control is going.
  m_player->SetOnFileOpen(nullptr);
  m_player->SetOnPosition(nullptr);
  m_player->SetOnState(nullptr);
  m_player->Stop(true);
}

bool PreviewControl::EnsureLibraries() { return m_player->AVLibLoaded() || m_player->LoadAVLib(""); }

void PreviewControl::ShowRow(int row) {
  TAppCore& core = m_main.Core();
  if (row < 0 || row >= core.RowCount() || core.IsMergeRow(row)) {
    StopPreview();
    return;
  }
  PreviewOpen(core.InFile(row), core.OutputKind(row) == StillPictureKind);
}

bool PreviewControl::PreviewOpen(const std::string& file, bool stillPicture) {
  if (!EnsureLibraries()) return false;
  m_panel.lblTime->setText(QStringLiteral("00:00 / 00:00"));
  if (m_flags.Opened) {
    m_player->Stop(true);
    m_flags.Opened = false;
  }
  m_file = file;
  m_stillPicture = stillPicture;
  if (m_player->Open(file, m_panel.pnlDisplay, true)) {
    m_flags.SecondOpen = false;
    m_panel.ShowCover(false);
    m_flags.Opened = true;
    m_panel.tbPosition->setEnabled(true);
    // Opened paused on its first picture: the buttons as after a pause.
    OnState(psPause);
  }
  if (stillPicture) {
    m_panel.btnPlay->setEnabled(false);
    m_panel.btnStopPlay->setEnabled(false);
    m_panel.btnPuasePlay->setEnabled(false);
  }
  return m_flags.Opened;
}

void PreviewControl::StopPreview() {
  m_panel.ShowCover(true);
  m_panel.tbPosition->setEnabled(false);
  if (m_panel.btnStopPlay->isEnabled() || m_flags.Opened) {
    m_player->Stop(false);
    m_flags.Opened = false;
  }
}

void PreviewControl::Play() {
  if (!m_flags.Stoped) {
    m_player->TogglePause();
    return;
  }
  const TPreviewSelection selection = Selection();
  if (selection.RowSelected && !selection.MergeRow && !m_stillPicture && !m_file.empty() &&
      m_player->Open(m_file, m_panel.pnlDisplay, false)) {
    m_flags.Opened = true;
    m_panel.ShowCover(false);
  }
}

void PreviewControl::Pause() { m_player->TogglePause(); }

void PreviewControl::Stop() {
  const TPreviewSelection selection = Selection();
  if (!selection.RowSelected || m_stillPicture) return;
  m_player->Stop(false);
  m_flags.Opened = false;
}

TPreviewSelection PreviewControl::Selection() const {
  TPreviewSelection selection;
  const int row = m_main.Editing().CurrentRow();
  selection.RowSelected = row >= 0;
  selection.MergeRow = row >= 0 && m_main.Core().IsMergeRow(row);
  selection.StillPicture = m_stillPicture;
  return selection;
}

void PreviewControl::OnFileOpen(int64_t duration) {
  m_duration = duration;
  m_panel.tbPosition->setMaximum(SliderSeconds(duration));
}

void PreviewControl::OnPosition(int64_t pts) {
  if (!m_flags.Opened) return;  // a report of a file being closed
  m_panel.lblTime->setText(ToQString(PositionText(pts, m_duration)));
  // The handle stays where the user holds it.
  if (!m_userMove) m_panel.tbPosition->setValue(SliderSeconds(pts));
}

void PreviewControl::OnState(TPlayState state) {
  const TPreviewReaction reaction = ReactToPlayState(state, Selection(), m_flags);
  if (reaction.Play) m_panel.btnPlay->setEnabled(*reaction.Play);
  if (reaction.Pause) m_panel.btnPuasePlay->setEnabled(*reaction.Pause);
  if (reaction.Stop) m_panel.btnStopPlay->setEnabled(*reaction.Stop);
  if (reaction.SnapShot) m_panel.btnSnapShot->setEnabled(*reaction.SnapShot);
  if (reaction.ResetPosition) {
    m_panel.lblTime->setText(QStringLiteral("00:00 / 00:00"));
    m_panel.tbPosition->setValue(0);
  }
  if (reaction.Rewind) {
    m_player->Seek(int64_t{0});
    m_player->TogglePause();
  }
  emit stateReported(state);
}

void PreviewControl::SeekToSlider() {
  if (!m_flags.Opened) return;
  const QSlider* slider = m_panel.tbPosition;
  m_player->Seek(SliderSeekTarget(m_duration, slider->sliderPosition(), slider->maximum()));
}

}  // namespace vexmora
