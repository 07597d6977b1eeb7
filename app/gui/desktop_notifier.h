#pragma once

// Desktop notifications (freedesktop Notifications over the session bus),
// sent when a run ends while the window is in the background. Nothing is
// said when no notification service runs.

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace vexmora {

class DesktopNotifier : public QObject {
  Q_OBJECT

 public:
  explicit DesktopNotifier(const QDBusConnection& bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

  void Notify(const QString& summary, const QString& body);

 private:
  QDBusConnection m_bus;
};

}  // namespace vexmora
