#pragma once

// The run buttons: Start (a picture with normal, pointer-over and pressed
// states), Stop with its drop-down (Stop All, Stop Selected), Pause, Resume,
// and beside Start the whole run's progress.

#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;

namespace vexmora {

class MainActions;
class PictureButton;

class RunPanel : public QWidget {
  Q_OBJECT

 public:
  RunPanel(MainActions& actions, QWidget* parent = nullptr);

  PictureButton* btnStart;
  QToolButton* btnStop;
  QPushButton* btnPause;
  QPushButton* btnResume;
  QLabel* lblBatchProgress;  // empty while no run goes on

 signals:
  // The pointer entered the Stop button (stop-selected is re-evaluated then).
  void stopButtonEntered();
  void startButtonPressed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace vexmora
