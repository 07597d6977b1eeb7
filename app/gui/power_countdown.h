#pragma once

// The last word before the computer shuts down, hibernates or stands by
// after a run: a countdown with Cancel, so that a user who comes back to a
// finished batch can still keep the machine on. At zero it is accepted;
// Cancel (or Escape, or closing it) rejects it.

#include <QDialog>
#include <chrono>

#include "app/gui/power_actions.h"

class QLabel;
class QPushButton;
class QTimer;

namespace vexmora {

class PowerCountdown : public QDialog {
  Q_OBJECT

 public:
  // `tick` is one second of the countdown; tests make it short.
  PowerCountdown(TPowerAction action, int seconds, std::chrono::milliseconds tick, QWidget* parent = nullptr);

  int SecondsLeft() const { return m_secondsLeft; }

  QLabel* lblCountdown;
  QPushButton* btnCancel;

 private:
  void OnTick();
  void ShowSecondsLeft();

  TPowerAction m_action;
  int m_secondsLeft;
  QTimer* m_timer;
};

}  // namespace vexmora
