#include "app/gui/preview_panel.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QStackedLayout>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/gui/artwork.h"
#include "app/gui/preview_display.h"
#include "app/gui/editors/controls/qt_text.h"
#include "app/gui/realtime_preview.h"
#include "profiles/language_texts.h"
#include "app/gui/editors/controls/option_controls.h"

namespace vexmora {

namespace {

constexpr int PanelWidth = 250;

QToolButton* MakeButton(QWidget* parent, const char* objectName, QStyle::StandardPixmap icon) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(objectName));
  button->setIcon(parent->style()->standardIcon(icon));
  button->setAutoRaise(true);
  button->setEnabled(false);
  return button;
}

}  // namespace

PreviewPanel::PreviewPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pnlPreview"));
  setFixedWidth(PanelWidth);

  grpPreview = new QGroupBox(this);
  grpPreview->setObjectName(QStringLiteral("grpPreview"));
  pnlDisplay = new PreviewDisplay(grpPreview);
  pnlCover = new QLabel(grpPreview);
  pnlCover->setObjectName(QStringLiteral("pnlCover"));
  pnlCover->setAlignment(Qt::AlignCenter);
  pnlCover->setAutoFillBackground(true);
  pnlCover->setStyleSheet(QStringLiteral("background: #0b1d30;"));
  pnlCover->setPixmap(artwork::Picture(QString::fromLatin1(artwork::AppIcon), QSize(96, 96)));
  auto* screenHost = new QWidget(grpPreview);
  m_screen = new QStackedLayout(screenHost);
  m_screen->setStackingMode(QStackedLayout::StackAll);
  m_screen->addWidget(pnlDisplay);
  m_screen->addWidget(pnlCover);
  m_screen->setCurrentWidget(pnlCover);

  lblTime = new QLabel(QStringLiteral("00:00 / 00:00"), grpPreview);
  lblTime->setObjectName(QStringLiteral("lblTime"));
  lblTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  tbPosition = new QSlider(Qt::Horizontal, grpPreview);
  tbPosition->setObjectName(QStringLiteral("tbPosition"));
  tbPosition->setRange(0, 0);
  tbPosition->setEnabled(false);
  JumpToClicks(*tbPosition);

  btnPlay = MakeButton(grpPreview, "btnPlay", QStyle::SP_MediaPlay);
  btnPuasePlay = MakeButton(grpPreview, "btnPuasePlay", QStyle::SP_MediaPause);
  btnStopPlay = MakeButton(grpPreview, "btnStopPlay", QStyle::SP_MediaStop);
  btnSnapShot = MakeButton(grpPreview, "btnSnapShot", QStyle::SP_DialogSaveButton);
  btnSnapShotFolder = MakeButton(grpPreview, "btnSnapShotFolder", QStyle::SP_DirOpenIcon);
  btnSnapShotFolder->setEnabled(true);
  pmSnapShotFolder = new QMenu(btnSnapShotFolder);
  pmSnapShotFolder->setObjectName(QStringLiteral("pmSnapShotFolder"));
  menuOpenSnapShotFolder = pmSnapShotFolder->addAction(QString());
  menuOpenSnapShotFolder->setObjectName(QStringLiteral("menuOpenSnapShotFolder"));
  menuSelectSnapShotFolder = pmSnapShotFolder->addAction(QString());
  menuSelectSnapShotFolder->setObjectName(QStringLiteral("menuSelectSnapShotFolder"));
  // The menu opens below the button on a click.
  btnSnapShotFolder->setMenu(pmSnapShotFolder);
  btnSnapShotFolder->setPopupMode(QToolButton::InstantPopup);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(2);
  for (QToolButton* button : {btnPlay, btnPuasePlay, btnStopPlay}) buttons->addWidget(button);
  buttons->addStretch(1);
  buttons->addWidget(lblTime);
  buttons->addStretch(1);
  buttons->addWidget(btnSnapShot);
  buttons->addWidget(btnSnapShotFolder);
  auto* previewLayout = new QVBoxLayout(grpPreview);
  previewLayout->setContentsMargins(4, 4, 4, 4);
  previewLayout->addWidget(screenHost, 1);
  previewLayout->addWidget(tbPosition);
  previewLayout->addLayout(buttons);

  grpRealtimePreview = new RealtimePreview(this);
  grpRealtimePreview->hide();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 4, 0);
  layout->addWidget(grpPreview);
  layout->addWidget(grpRealtimePreview);
  UpdateLanguage();
}

void PreviewPanel::ShowCover(bool shown) { m_screen->setCurrentWidget(shown ? pnlCover : static_cast<QWidget*>(pnlDisplay)); }

bool PreviewPanel::CoverShown() const { return m_screen->currentWidget() == pnlCover; }

void PreviewPanel::ShowRealtimePreview(bool shown) {
  grpPreview->setVisible(!shown);
  grpRealtimePreview->setVisible(shown);
}

void PreviewPanel::UpdateLanguage() {
  const TMainTexts& main = LanguageTexts().Main;
  const THintTexts& hints = LanguageTexts().Hint;
  grpPreview->setTitle(ToQString(main.Preview));
  btnPlay->setToolTip(ToQString(hints.PlayHint));
  btnPuasePlay->setToolTip(ToQString(hints.PausePreHint));
  btnStopPlay->setToolTip(ToQString(hints.StopPreHint));
  btnSnapShot->setToolTip(ToQString(hints.SnapShotHint));
  btnSnapShotFolder->setToolTip(ToQString(hints.OpenSnapShoHint));
  menuOpenSnapShotFolder->setText(ToQString(main.Open_Imageoutput_folder));
  menuSelectSnapShotFolder->setText(ToQString(main.Selete_Imageoutput_folder));
  grpRealtimePreview->UpdateLanguage();
}

}  // namespace vexmora
