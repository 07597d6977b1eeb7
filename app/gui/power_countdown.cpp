#include "app/gui/power_countdown.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/gui/editors/controls/qt_text.h"
#include "profiles/language_texts.h"

namespace vexmora {

PowerCountdown::PowerCountdown(TPowerAction action, int seconds, std::chrono::milliseconds tick, QWidget* parent)
    : QDialog(parent), m_action(action), m_secondsLeft(seconds), m_timer(new QTimer(this)) {
  setObjectName(QStringLiteral("frmPowerCountdown"));
  setModal(true);
  setWindowTitle(ToQString(PowerActionCaption(action)));
  lblCountdown = new QLabel(this);
  lblCountdown->setObjectName(QStringLiteral("lblCountdown"));
  btnCancel = new QPushButton(ToQString(LanguageTexts().Options.Cancel), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblCountdown);
  layout->addLayout(buttons);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_timer, &QTimer::timeout, this, &PowerCountdown::OnTick);
  ShowSecondsLeft();
  m_timer->start(tick);
}

void PowerCountdown::OnTick() {
  if (--m_secondsLeft > 0) {
    ShowSecondsLeft();
    return;
  }
  m_timer->stop();
  accept();
}

void PowerCountdown::ShowSecondsLeft() { lblCountdown->setText(ToQString(PowerCountdownText(m_action, m_secondsLeft))); }

}  // namespace vexmora
