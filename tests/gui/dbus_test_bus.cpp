/*
 * Starts a private dbus-daemon for a test and, on request, a service that uses it. The constructor
 * writes a configuration into a temporary folder, starts the daemon and reads the bus address from
 * its output. That address decides whether the bus counts as running, and both the connection and
 * the service's environment are made from it.
 */
#include "tests/gui/dbus_test_bus.h"

#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <atomic>

namespace vexmora::test {

namespace {

// `folder` is where the daemon creates its socket. The policy lets any client own any name and
// send to any destination.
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

}  // namespace

TestBus::TestBus() {
  // Qt keeps connections by name for the whole process, so each bus needs its own: the first gets
  // "vexmora-test-bus-1".
  static std::atomic<int> count{0};
  m_connectionName = QStringLiteral("vexmora-test-bus-%1").arg(++count);
  const QString config = QString::fromStdString(m_folder.File("bus.conf"));
  QFile file(config);
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(BusConfig(QString::fromStdString(m_folder.Path())).toUtf8());
  // The daemon reads the file from disk, so the text has to be flushed before it starts.
  file.close();
  // `--print-address=1` writes the address to descriptor 1, which is the pipe behind `ReadLine`;
  // `--nofork` keeps the daemon the very process that `m_daemon` ends.
  if (!m_daemon.Start("dbus-daemon", {"--config-file=" + config.toStdString(), "--nofork", "--print-address=1"}, {},
                      /*readOutput=*/true))
    return;
  m_address = QString::fromStdString(m_daemon.ReadLine(std::chrono::seconds(5))).trimmed();
}

TestBus::~TestBus() {
  // The clients go before the daemon: first this process's connection, then the service.
  QDBusConnection::disconnectFromBus(m_connectionName);
  m_service.End();
  m_daemon.End();
}

QDBusConnection TestBus::Connection() const { return QDBusConnection::connectToBus(m_address, m_connectionName); }

bool TestBus::StartService(const QString& program, const QStringList& arguments, const QString& service) {
  if (!Running()) return false;
  std::vector<std::string> texts;
  for (const QString& argument : arguments) texts.push_back(argument.toStdString());
  // This value replaces an inherited session bus address, so the service does not reach the
  // desktop's bus.
  if (!m_service.Start(program.toStdString(), texts, {"DBUS_SESSION_BUS_ADDRESS=" + m_address.toStdString()}))
    return false;
  const QDBusConnection bus = Connection();
  const QDeadlineTimer deadline(10000);
  // A started process does not own its name yet, so the bus is asked every 20 ms for up to 10
  // seconds.
  while (!deadline.hasExpired()) {
    if (bus.interface() != nullptr && bus.interface()->isServiceRegistered(service)) return true;
    QThread::msleep(20);
  }
  return false;
}

}  // namespace vexmora::test
