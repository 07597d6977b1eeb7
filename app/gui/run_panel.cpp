#include "app/gui/run_panel.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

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

  auto* small = new QVBoxLayout;
  small->addWidget(btnStop);
  small->addWidget(btnPause);
  small->addWidget(btnResume);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 4, 8, 4);
  layout->addWidget(btnStart);
  layout->addLayout(small);
}

bool RunPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == btnStop && event->type() == QEvent::Enter) emit stopButtonEntered();
  return QWidget::eventFilter(watched, event);
}

}  // namespace vexmora
