#include "app/gui/run_panel.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/gui/action_binding.h"
#include "app/gui/artwork.h"
#include "app/gui/main_actions.h"
#include "app/gui/picture_button.h"

namespace vexmora {

RunPanel::RunPanel(MainActions& actions, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pnlRun"));
  btnStart = new PictureButton(QString::fromLatin1(artwork::StartNormal), artwork::StartPictureSize, this,
                               QString::fromLatin1(artwork::StartHover), QString::fromLatin1(artwork::StartPressed));
  btnStart->setObjectName(QStringLiteral("btnStart"));
  btnStart->BindAction(actions.start);
  connect(btnStart, &QAbstractButton::pressed, this, &RunPanel::startButtonPressed);

  btnStop = new QToolButton(this);
  btnStop->setObjectName(QStringLiteral("btnStop"));
  btnStop->setPopupMode(QToolButton::MenuButtonPopup);
  btnStop->setMenu(actions.StopButtonMenu());
  btnStop->setToolButtonStyle(Qt::ToolButtonTextOnly);
  btnStop->setMinimumWidth(85);
  BindButtonToAction(btnStop, actions.stopAll, true);
  btnStop->installEventFilter(this);

  btnPause = MakeActionButton(actions.pause, "btnPause", this);
  btnResume = MakeActionButton(actions.resume, "btnResume", this);

  lblBatchProgress = new QLabel(this);
  lblBatchProgress->setObjectName(QStringLiteral("lblBatchProgress"));
  lblBatchProgress->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Room for "9999 of 9999 files" over "99 %, 10:00:00 left", so the figures
  // never push the profile boxes around as they change.
  const QFontMetrics metrics = lblBatchProgress->fontMetrics();
  lblBatchProgress->setFixedWidth(std::max(metrics.horizontalAdvance(QStringLiteral("9999 of 9999 files")),
                                           metrics.horizontalAdvance(QStringLiteral("99 %, 10:00:00 left"))) +
                                  4);

  auto* small = new QVBoxLayout;
  small->addWidget(btnStop);
  small->addWidget(btnPause);
  small->addWidget(btnResume);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 4, 8, 4);
  layout->addWidget(lblBatchProgress);
  layout->addWidget(btnStart);
  layout->addLayout(small);
}

bool RunPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == btnStop && event->type() == QEvent::Enter) emit stopButtonEntered();
  return QWidget::eventFilter(watched, event);
}

}  // namespace vexmora
