#pragma once

// A small HTTP server on 127.0.0.1 for the update check's tests: it answers
// every GET with a fixed body after a short delay, or holds the connection open without a word.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

namespace vexmora::test {

class LoopbackHttpServer : public QObject {
  Q_OBJECT

 public:
  static constexpr int AnswerDelayMs = 100;
  LoopbackHttpServer();

  // "http://127.0.0.1:PORT"
  QString BaseAddress() const;
  // The body of every answer (status 200, text/plain).
  void AnswerWith(const QByteArray& body);
  // Accepts connections and reads requests, but never answers.
  void NeverAnswer();
  // The paths asked for, in order.
  const QList<QByteArray>& RequestedPaths() const { return m_paths; }

 private:
  void OnConnection();
  void OnData(QTcpSocket* socket);

  QTcpServer m_server;
  QByteArray m_body;
  bool m_silent = false;
  QList<QByteArray> m_paths;
};

}  // namespace vexmora::test
