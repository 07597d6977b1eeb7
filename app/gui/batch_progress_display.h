#pragma once

// The whole run's progress while files convert: "27 %, 12:40 left" in the
// window's title, and beside the Start button "3 of 40 files" over
// "27 %, 12:40 left". Both go back to the plain title and nothing when the
// run is over.

#include <QObject>

class QLabel;
class QTimer;

namespace vexmora {

class MainWindow;
class CoreEvents;

class BatchProgressDisplay : public QObject {
  Q_OBJECT

 public:
  BatchProgressDisplay(MainWindow& window, CoreEvents& events, QLabel& label);

 private:
  void Show();

  MainWindow& m_main;
  QLabel& m_label;
  // A run's start changes every row at once: one showing follows them all.
  QTimer* m_due;
};

}  // namespace vexmora
