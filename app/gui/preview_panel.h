#pragma once

// The right-hand side of the main window: the preview of the selected file
// (the display with the cover picture over it while nothing is open, the
// time label, the position slider, Play, Pause, Stop, SnapShot and the
// snapshot-folder button) and, during a run, the realtime preview group.

#include <QWidget>

class QGroupBox;
class QLabel;
class QMenu;
class QSlider;
class QStackedLayout;
class QToolButton;

namespace vexmora {

class PreviewDisplay;
class RealtimePreview;

class PreviewPanel : public QWidget {
  Q_OBJECT

 public:
  explicit PreviewPanel(QWidget* parent = nullptr);

  // The cover lies over the display while nothing is open.
  void ShowCover(bool shown);
  bool CoverShown() const;
  // The realtime preview replaces the file preview during a run.
  void ShowRealtimePreview(bool shown);
  void UpdateLanguage();

  QGroupBox* grpPreview;
  PreviewDisplay* pnlDisplay;
  QLabel* pnlCover;
  QLabel* lblTime;
  QSlider* tbPosition;
  QToolButton* btnPlay;
  QToolButton* btnPuasePlay;
  QToolButton* btnStopPlay;
  QToolButton* btnSnapShot;
  QToolButton* btnSnapShotFolder;
  QMenu* pmSnapShotFolder;
  QAction* menuOpenSnapShotFolder;
  QAction* menuSelectSnapShotFolder;
  RealtimePreview* grpRealtimePreview;

 private:
  QStackedLayout* m_screen;
};

}  // namespace vexmora
