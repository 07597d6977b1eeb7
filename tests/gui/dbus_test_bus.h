#pragma once

// A private message bus for one test: its own dbus-daemon, ended with the
// object, and a connection to it.

#include <QDBusConnection>
#include <QString>
#include <memory>

#include "tests/fixtures/temp_dir.h"
#include "tests/gui/child_process.h"

namespace vexmora::test {

class TestBus {
 public:
  TestBus();
  ~TestBus();
  TestBus(const TestBus&) = delete;
  TestBus& operator=(const TestBus&) = delete;

  bool Running() const { return !m_address.isEmpty(); }
  const QString& Address() const { return m_address; }
  QDBusConnection Connection() const;

  // Starts `program` with this bus as its session bus and waits until it
  // owns `service`. False when it did not within a few seconds.
  bool StartService(const QString& program, const QStringList& arguments, const QString& service);

 private:
  TTempDir m_folder;
  TChildProcess m_daemon;
  TChildProcess m_service;
  QString m_address;
  QString m_connectionName;
};

}  // namespace vexmora::test
