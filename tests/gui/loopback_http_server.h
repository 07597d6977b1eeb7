#pragma once

// A small HTTP server on 127.0.0.1 for the update check's tests: it answers
// every GET with a fixed body after a short delay, holds the connection open
// without a word, streams a huge body as fast as the client takes it, or
// drips one byte at a time.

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
  // A body of `bytes` digits, written as the client reads it (never held
  // whole here); with or without a Content-Length header.
  void Stream(qint64 bytes, bool withLength);
  // Headers, then one digit every `intervalMs`, for ever.
  void Drip(int intervalMs);
  // Body bytes written to clients, and whether one has gone away.
  qint64 BodyBytesSent() const { return m_sent; }
  bool ClientGone() const { return m_clientGone; }
  // The paths asked for, in order.
  const QList<QByteArray>& RequestedPaths() const { return m_paths; }

 private:
  void OnConnection();
  void OnData(QTcpSocket* socket);
  void SendMore(QTcpSocket* socket);

  QTcpServer m_server;
  QByteArray m_body;
  bool m_silent = false;
  qint64 m_streamBytes = -1;  // streaming when 0 or more
  bool m_streamLength = false;
  int m_dripMs = 0;           // dripping when above 0
  qint64 m_sent = 0;
  bool m_clientGone = false;
  QList<QByteArray> m_paths;
};

}  // namespace vexmora::test
