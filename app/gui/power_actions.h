#pragma once

// Shutting down, hibernating and standing by through the session manager
// (systemd-logind over D-Bus). The request is sent without waiting; when
// logind refuses (no permission, no hibernation support, no logind at all)
// the refusal arrives with logind's reason.

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <string>

namespace vexmora {

enum class TPowerAction { PowerOff, Hibernate, Suspend };

// The logind method for an action: "PowerOff", "Hibernate", "Suspend".
QString LogindMethod(TPowerAction action);

// What the user reads about an action, from the language texts: its name
// (the after-conversion item), the countdown before it, and a refusal with
// the session manager's reason.
std::string PowerActionCaption(TPowerAction action);
std::string PowerCountdownText(TPowerAction action, int secondsLeft);
std::string PowerFailureText(TPowerAction action, const std::string& reason);

class PowerActions : public QObject {
  Q_OBJECT

 public:
  virtual void Request(TPowerAction action) = 0;

 signals:
  void refused(TPowerAction action, const QString& reason);

 protected:
  using QObject::QObject;
};

class LogindPowerActions : public PowerActions {
  Q_OBJECT

 public:
  // The system bus in the program; tests give a bus of their own.
  explicit LogindPowerActions(const QDBusConnection& bus = QDBusConnection::systemBus(), QObject* parent = nullptr);

  // Asks logind interactively, so that it may ask the user for permission.
  void Request(TPowerAction action) override;

 private:
  QDBusConnection m_bus;
};

}  // namespace vexmora
