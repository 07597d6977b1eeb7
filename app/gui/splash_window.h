#pragma once

// The splash window at start, which is also the About box: the program's
// picture with its version. At start a timer closes it after three seconds;
// as the About box it has no timer and a click closes it.

#include <QTimer>
#include <QDialog>

class QLabel;

namespace vexmora {

class SplashWindow : public QDialog {
  Q_OBJECT

 public:
  static constexpr int CloseAfterMs = 3000;

  // `timed`: the start-up splash that closes itself.
  explicit SplashWindow(bool timed, QWidget* parent = nullptr);

  // Shows the About box modally, centred on `owner`.
  static void ShowAbout(QWidget* owner);

  bool TimerActive() const { return m_timer.isActive(); }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QTimer m_timer;
  QLabel* m_picture;
  QLabel* m_version;
};

}  // namespace vexmora
