#include "app/gui/preview_display.h"

#include <QMetaObject>
#include <QPainter>

#include "app/gui/bitmap_image.h"
#include "app/gui/editors/controls/option_controls.h"

namespace vexmora {

PreviewDisplay::PreviewDisplay(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pnlDisplay"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(160, 120);
}

void PreviewDisplay::ClientSize(int& AWidth, int& AHeight) const {
  AWidth = width();
  AHeight = height();
}

void PreviewDisplay::ShowPicture(const TBitmap& APicture, const TDisplayRect& ATarget, int64_t APTS) {
  Hand(ImageOf(APicture), QSize(ATarget.Width, ATarget.Height), APTS);
}

void PreviewDisplay::ShowWaveform(const TBitmap& ASurface) {
  QImage surface = ImageOf(ASurface);
  const QSize shape = surface.size();
  Hand(std::move(surface), shape, -1);
}

void PreviewDisplay::Clear() { Hand(QImage(), QSize(), -1); }

void PreviewDisplay::Hand(QImage picture, QSize shape, int64_t pts) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_picture = std::move(picture);
    m_shape = shape;
    m_pts = pts;
  }
  RequestRepaint();
}

// One repaint request on its way at a time; the paint shows the newest picture.
void PreviewDisplay::RequestRepaint() {
  if (m_repaintPosted.exchange(true)) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        m_repaintPosted = false;
        update();
      },
      Qt::QueuedConnection);
}

QImage PreviewDisplay::Picture() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_picture;
}

int64_t PreviewDisplay::PictureTime() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_pts;
}

QRect PreviewDisplay::PictureRect() const {
  QSize shape;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_picture.isNull()) return {};
    shape = m_shape.isEmpty() ? m_picture.size() : m_shape;
  }
  return LetterboxRect(shape, size());
}

void PreviewDisplay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  const QRect target = PictureRect();
  const QImage picture = Picture();
  if (picture.isNull() || target.isEmpty()) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, picture);
}

void PreviewDisplay::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  emit resized();
}

}  // namespace vexmora
