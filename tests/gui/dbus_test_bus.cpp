#include "tests/gui/dbus_test_bus.h"

#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <atomic>

namespace vexmora::test {

namespace {

QString BusConfig(const QString& folder) {
  return QStringLiteral(
             "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
             "<busconfig>\n"
             "  <type>session</type>\n"
             "  <listen>unix:dir=%1</listen>\n"
             "  <auth>EXTERNAL</auth>\n"
             "  <policy context=\"default\">\n"
             "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
             "    <allow eavesdrop=\"true\"/>\n"
             "    <allow own=\"*\"/>\n"
             "  </policy>\n"
             "</busconfig>\n")
      .arg(folder);
}

void EndProcess(QProcess& process) {
  if (process.state() == QProcess::NotRunning) return;
  process.terminate();
  if (!process.waitForFinished(3000)) {
    process.kill();
    process.waitForFinished(3000);
  }
}

}  // namespace

TestBus::TestBus() {
  static std::atomic<int> count{0};
  m_connectionName = QStringLiteral("vexmora-test-bus-%1").arg(++count);
  const QString config = QString::fromStdString(m_folder.File("bus.conf"));
  QFile file(config);
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(BusConfig(QString::fromStdString(m_folder.Path())).toUtf8());
  file.close();
  m_daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
  if (!m_daemon.waitForStarted(5000)) return;
  const QDeadlineTimer deadline(5000);
  while (!m_daemon.canReadLine() && !deadline.hasExpired()) m_daemon.waitForReadyRead(100);
  m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
}

TestBus::~TestBus() {
  QDBusConnection::disconnectFromBus(m_connectionName);
  EndProcess(m_service);
  EndProcess(m_daemon);
}

QDBusConnection TestBus::Connection() const { return QDBusConnection::connectToBus(m_address, m_connectionName); }

bool TestBus::StartService(const QString& program, const QStringList& arguments, const QString& service) {
  if (!Running()) return false;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
  m_service.setProcessEnvironment(environment);
  m_service.setProcessChannelMode(QProcess::ForwardedChannels);
  m_service.start(program, arguments);
  if (!m_service.waitForStarted(5000)) return false;
  const QDBusConnection bus = Connection();
  const QDeadlineTimer deadline(10000);
  while (!deadline.hasExpired()) {
    if (bus.interface() != nullptr && bus.interface()->isServiceRegistered(service)) return true;
    QThread::msleep(20);
  }
  return false;
}

}  // namespace vexmora::test
