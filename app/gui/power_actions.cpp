#include "app/gui/power_actions.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "profiles/language_texts.h"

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

std::string PowerActionCaption(TPowerAction action) {
  const TOptionsTexts& texts = LanguageTexts().Options;
  switch (action) {
    case TPowerAction::PowerOff: return texts.Shutdown;
    case TPowerAction::Hibernate: return texts.Hibernate;
    case TPowerAction::Suspend: break;
  }
  return texts.Standby;
}

std::string PowerCountdownText(TPowerAction action, int secondsLeft) {
  const TDialogTexts& texts = LanguageTexts().Dialog;
  const std::string& text = action == TPowerAction::PowerOff    ? texts.PowerOffCountdown
                            : action == TPowerAction::Hibernate ? texts.HibernateCountdown
                                                                : texts.StandbyCountdown;
  return WithValue(text, std::to_string(secondsLeft));
}

std::string PowerFailureText(TPowerAction action, const std::string& reason) {
  const TDialogTexts& texts = LanguageTexts().Dialog;
  const std::string& text = action == TPowerAction::PowerOff    ? texts.PowerOffFailed
                            : action == TPowerAction::Hibernate ? texts.HibernateFailed
                                                                : texts.StandbyFailed;
  return WithValue(text, reason);
}

LogindPowerActions::LogindPowerActions(const QDBusConnection& bus, QObject* parent)
    : PowerActions(parent), m_bus(bus) {}

void LogindPowerActions::Request(TPowerAction action) {
  if (!m_bus.isConnected()) {
    emit refused(action, m_bus.lastError().isValid() ? m_bus.lastError().message()
                                                     : QStringLiteral("The system bus cannot be reached."));
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(LogindService, LogindPath, LogindManager, LogindMethod(action));
  call << true;  // interactive: logind may ask for the user's permission
  // Asking for permission can take as long as the user does.
  auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, -1), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, action](QDBusPendingCallWatcher* finished) {
    const QDBusPendingReply<> reply = *finished;
    if (reply.isError()) emit refused(action, reply.error().message());
    finished->deleteLater();
  });
}

}  // namespace vexmora
