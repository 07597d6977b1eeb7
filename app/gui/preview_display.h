#pragma once

// The widget the player draws into. The player's display thread hands each
// picture over with a copy under a short lock and asks for a repaint without
// waiting for the GUI thread; painting fits the newest picture into the
// widget with its aspect ratio, so a resize or an uncovered window redraws it
// at once, also while paused. When the file closes the widget turns black.

#include <QImage>
#include <QWidget>
#include <atomic>
#include <mutex>

#include "player/display_sink.h"

namespace vexmora {

class PreviewDisplay : public QWidget, public TDisplaySink {
  Q_OBJECT

 public:
  explicit PreviewDisplay(QWidget* parent = nullptr);

  // TDisplaySink: the questions in the GUI thread, the drawing calls in the
  // player's display thread.
  void ClientSize(int& AWidth, int& AHeight) const override;
  void ShowPicture(const TBitmap& APicture, const TDisplayRect& ATarget, int64_t APTS) override;
  void ShowWaveform(const TBitmap& ASurface) override;
  void Clear() override;

  // Any thread: the picture on screen at its own size (null when none) and its time.
  QImage Picture() const;
  int64_t PictureTime() const;
  // Where the picture is painted in the widget.
  QRect PictureRect() const;

 signals:
  // The widget got another size: the player's surface should follow.
  void resized();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Hand(QImage picture, QSize shape, int64_t pts);
  void RequestRepaint();

  mutable std::mutex m_lock;  // guards the three below
  QImage m_picture;
  QSize m_shape;              // the aspect the player fitted it to
  int64_t m_pts = -1;
  std::atomic<bool> m_repaintPosted{false};
};

}  // namespace vexmora
