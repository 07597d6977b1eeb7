/*
 * Sends a desktop notification as an asynchronous D-Bus method call on the connection given at
 * construction, and does nothing while that connection is down.
 */
#include "app/gui/desktop_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QVariantMap>

namespace vexmora {

DesktopNotifier::DesktopNotifier(const QDBusConnection& bus, QObject* parent) : QObject(parent), m_bus(bus) {}

void DesktopNotifier::Notify(const QString& summary, const QString& body) {
  if (!m_bus.isConnected()) return;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  // The named int makes the last argument a 32-bit integer, the type the method's signature asks
  // for; -1 leaves the display time to the notification server.
  const int expireDefault = -1;
  call << QStringLiteral("Vexmora") << 0U << QStringLiteral("vexmora") << summary << body << QStringList()
       << QVariantMap() << expireDefault;
  // Fire and forget: the answer (the notification's id) is of no use here.
  m_bus.asyncCall(call);
}

}  // namespace vexmora
