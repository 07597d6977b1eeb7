#include "app/gui/splash_window.h"

#include <QKeyEvent>
#include <QLabel>
#include <QGuiApplication>
#include <QScreen>

#include "app/gui/artwork.h"

namespace vexmora {

namespace {

constexpr QPoint VersionLabelPosition{250, 115};

}  // namespace

SplashWindow::SplashWindow(bool timed, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("frmWelcome"));
  const QSize size = artwork::PictureSize(QString::fromLatin1(artwork::Splash));
  setFixedSize(size);
  m_picture = new QLabel(this);
  m_picture->setObjectName(QStringLiteral("imgWelcome"));
  m_picture->setPixmap(artwork::Picture(QString::fromLatin1(artwork::Splash), size));
  m_picture->setGeometry(0, 0, size.width(), size.height());
  m_version = new QLabel(QStringLiteral("Version: %1").arg(QStringLiteral(VEXMORA_VERSION)), this);
  m_version->setObjectName(QStringLiteral("lblVersion"));
  m_version->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
  m_version->move(VersionLabelPosition);
  m_version->adjustSize();

  m_timer.setSingleShot(true);
  m_timer.setInterval(CloseAfterMs);
  connect(&m_timer, &QTimer::timeout, this, &QDialog::close);
  if (timed) m_timer.start();

  if (const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

void SplashWindow::ShowAbout(QWidget* owner) {
  SplashWindow about(false, owner);
  if (owner != nullptr) about.move(owner->geometry().center() - about.rect().center());
  about.exec();
}

void SplashWindow::mousePressEvent(QMouseEvent* event) {
  // The start-up splash is not clicked away while its timer runs.
  if (!m_timer.isActive()) close();
  QDialog::mousePressEvent(event);
}

void SplashWindow::keyPressEvent(QKeyEvent* event) {
  if (!m_timer.isActive() && (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
                              event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
    close();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace vexmora
