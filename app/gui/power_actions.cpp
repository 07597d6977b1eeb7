#include "app/gui/power_actions.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace vexmora {

namespace {

const QString LogindService = QStringLiteral("org.freedesktop.login1");
const QString LogindPath = QStringLiteral("/org/freedesktop/login1");
const QString LogindManager = QStringLiteral("org.freedesktop.login1.Manager");

}  // namespace

QString LogindMethod(TPowerAction action) {
  switch (action) {
    case TPowerAction::PowerOff: return QStringLiteral("PowerOff");
    case TPowerAction::Hibernate: return QStringLiteral("Hibernate");
    case TPowerAction::Suspend: break;
  }
  return QStringLiteral("Suspend");
}

LogindPowerActions::LogindPowerActions(const QDBusConnection& bus, QObject* parent)
    : PowerActions(parent), m_bus(bus) {}

void LogindPowerActions::Request(TPowerAction action) {
  if (!m_bus.isConnected()) {
    emit refused(m_bus.lastError().isValid() ? m_bus.lastError().message()
                                             : QStringLiteral("The system bus cannot be reached."));
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(LogindService, LogindPath, LogindManager, LogindMethod(action));
  call << true;  // interactive: logind may ask for the user's permission
  // Asking for permission can take as long as the user does.
  auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, -1), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
    const QDBusPendingReply<> reply = *finished;
    if (reply.isError()) emit refused(reply.error().message());
    finished->deleteLater();
  });
}

}  // namespace vexmora
