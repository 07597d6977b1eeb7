// A stand-in for systemd-logind's manager on a test bus: records every
// power request in a file instead of acting on it.
//   login1_stand_in LOG_FILE [refuse-hibernate]
// It serves the bus named by DBUS_SESSION_BUS_ADDRESS.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QFile>
#include <QObject>
#include <cstdio>

namespace {

class Manager : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

 public:
  Manager(QString logFile, bool refuseHibernate) : m_logFile(std::move(logFile)), m_refuseHibernate(refuseHibernate) {}

 public slots:
  void PowerOff(bool interactive) { Record(QStringLiteral("PowerOff"), interactive); }
  void Suspend(bool interactive) { Record(QStringLiteral("Suspend"), interactive); }
  void Hibernate(bool interactive) {
    if (m_refuseHibernate) {
      sendErrorReply(QStringLiteral("org.freedesktop.login1.SleepVerbNotSupported"),
                     QStringLiteral("Sleep verb \"hibernate\" not supported"));
      return;
    }
    Record(QStringLiteral("Hibernate"), interactive);
  }

 private:
  void Record(const QString& method, bool interactive) {
    QFile log(m_logFile);
    if (!log.open(QIODevice::Append | QIODevice::Text)) return;
    log.write((method + (interactive ? QStringLiteral(" interactive\n") : QStringLiteral(" quiet\n"))).toUtf8());
  }

  QString m_logFile;
  bool m_refuseHibernate;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: login1_stand_in LOG_FILE [refuse-hibernate]\n");
    return 2;
  }
  Manager manager(QString::fromLocal8Bit(argv[1]), argc > 2 && QByteArray(argv[2]) == "refuse-hibernate");
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.registerObject(QStringLiteral("/org/freedesktop/login1"), &manager, QDBusConnection::ExportAllSlots) ||
      !bus.registerService(QStringLiteral("org.freedesktop.login1"))) {
    std::fprintf(stderr, "login1_stand_in: %s\n", qPrintable(bus.lastError().message()));
    return 1;
  }
  return QCoreApplication::exec();
}

#include "login1_stand_in.moc"
