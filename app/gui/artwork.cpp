#include "app/gui/artwork.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>
#include <mutex>

// The pictures live in a static library, whose resources are registered by hand.
static void RegisterArtworkResource() { Q_INIT_RESOURCE(artwork); }

namespace vexmora::artwork {

namespace {

QString ResourcePath(const QString& name) {
  static std::once_flag registered;
  std::call_once(registered, RegisterArtworkResource);
  return QStringLiteral(":/vexmora/%1.svg").arg(name);
}

// A transparent pixmap of `size` logical pixels at `ratio`, drawn by `draw`
// in logical coordinates.
template <typename Draw>
QPixmap Drawn(QSize size, qreal ratio, Draw draw) {
  QPixmap pixmap(size * ratio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.scale(ratio, ratio);
  draw(painter);
  painter.end();
  pixmap.setDevicePixelRatio(ratio);
  return pixmap;
}

qreal ScreenRatio() { return qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0; }

QPixmap Render(const QString& name, QSize size, qreal ratio) {
  QSvgRenderer renderer(ResourcePath(name));
  if (!renderer.isValid()) return {};
  if (size.isEmpty()) size = renderer.defaultSize();
  return Drawn(size, ratio, [&](QPainter& painter) { renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size))); });
}

// Renders at whatever size and ratio a view asks for.
class SvgIconEngine : public QIconEngine {
 public:
  explicit SvgIconEngine(QString name) : m_name(std::move(name)) {}
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    painter->drawPixmap(rect, pixmap(rect.size() * painter->device()->devicePixelRatio(), mode, state));
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
    QPixmap picture = Render(m_name, size, 1.0);
    if (mode != QIcon::Disabled) return picture;
    QPixmap faded(picture.size());
    faded.fill(Qt::transparent);
    QPainter painter(&faded);
    painter.setOpacity(0.4);
    painter.drawPixmap(0, 0, picture);
    painter.end();
    return faded;
  }
  QIconEngine* clone() const override { return new SvgIconEngine(m_name); }

 private:
  QString m_name;
};

}  // namespace

QPixmap Picture(const QString& name, QSize size) { return Render(name, size, ScreenRatio()); }

QPixmap WideBanner(QSize size) {
  QSvgRenderer renderer(ResourcePath(QString::fromLatin1(Banner)));
  if (!renderer.isValid() || size.isEmpty()) return {};
  const QSizeF own = renderer.defaultSize();
  const qreal scaleY = size.height() / own.height();
  const QRectF brand = renderer.boundsOnElement(QStringLiteral("brand"));
  const qreal right = size.width() - (own.width() - brand.right()) * scaleY;
  const QSizeF brandSize = brand.size() * scaleY;
  return Drawn(size, ScreenRatio(), [&](QPainter& painter) {
    renderer.render(&painter, QStringLiteral("backdrop"), QRectF(QPointF(0, 0), QSizeF(size)));
    renderer.render(&painter, QStringLiteral("brand"),
                    QRectF(QPointF(right - brandSize.width(), brand.top() * scaleY), brandSize));
  });
}

QSize PictureSize(const QString& name) { return QSvgRenderer(ResourcePath(name)).defaultSize(); }

QIcon Icon(const QString& name) { return QIcon(new SvgIconEngine(name)); }

QIcon FormatIcon(int index) {
  if (index < 0 || index >= FormatIconCount) index = FormatIconCount - 1;
  return Icon(QStringLiteral("formats/format_%1").arg(index, 2, 10, QLatin1Char('0')));
}

}  // namespace vexmora::artwork
