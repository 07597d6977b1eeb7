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

QPixmap Render(const QString& name, QSize size, qreal ratio) {
  QSvgRenderer renderer(ResourcePath(name));
  if (!renderer.isValid()) return {};
  if (size.isEmpty()) size = renderer.defaultSize();
  QPixmap pixmap(size * ratio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  renderer.render(&painter);
  painter.end();
  pixmap.setDevicePixelRatio(ratio);
  return pixmap;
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

QPixmap Picture(const QString& name, QSize size) {
  const qreal ratio = qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0;
  return Render(name, size, ratio);
}

QPixmap WideBanner(QSize size) {
  const qreal ratio = qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0;
  QSvgRenderer renderer(ResourcePath(QString::fromLatin1(Banner)));
  if (!renderer.isValid() || size.isEmpty()) return {};
  const QSizeF own = renderer.defaultSize();
  const qreal scaleY = size.height() / own.height();
  QPixmap pixmap(size * ratio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.scale(ratio, ratio);
  renderer.render(&painter, QStringLiteral("backdrop"), QRectF(QPointF(0, 0), QSizeF(size)));
  const QRectF brand = renderer.boundsOnElement(QStringLiteral("brand"));
  const qreal right = size.width() - (own.width() - brand.right()) * scaleY;
  const QSizeF brandSize = brand.size() * scaleY;
  renderer.render(&painter, QStringLiteral("brand"),
                  QRectF(QPointF(right - brandSize.width(), brand.top() * scaleY), brandSize));
  painter.end();
  pixmap.setDevicePixelRatio(ratio);
  return pixmap;
}

QSize PictureSize(const QString& name) { return QSvgRenderer(ResourcePath(name)).defaultSize(); }

QIcon Icon(const QString& name) { return QIcon(new SvgIconEngine(name)); }

QIcon FormatIcon(int index) {
  if (index < 0 || index >= FormatIconCount) index = FormatIconCount - 1;
  return Icon(QStringLiteral("formats/format_%1").arg(index, 2, 10, QLatin1Char('0')));
}

}  // namespace vexmora::artwork
