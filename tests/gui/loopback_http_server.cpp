#include "tests/gui/loopback_http_server.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

namespace vexmora::test {

LoopbackHttpServer::LoopbackHttpServer() {
  m_server.listen(QHostAddress::LocalHost, 0);
  connect(&m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::OnConnection);
}

QString LoopbackHttpServer::BaseAddress() const {
  return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

void LoopbackHttpServer::AnswerWith(const QByteArray& body) {
  m_body = body;
  m_silent = false;
}

void LoopbackHttpServer::NeverAnswer() { m_silent = true; }

void LoopbackHttpServer::Stream(qint64 bytes, bool withLength) {
  m_streamBytes = bytes;
  m_streamLength = withLength;
}

void LoopbackHttpServer::Drip(int intervalMs) { m_dripMs = intervalMs; }

void LoopbackHttpServer::OnConnection() {
  while (QTcpSocket* socket = m_server.nextPendingConnection()) {
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnData(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this] { m_clientGone = true; });
  }
}

// Keeps about a megabyte on its way: the body is made as it goes out.
void LoopbackHttpServer::SendMore(QTcpSocket* socket) {
  static const QByteArray chunk(64 * 1024, '7');
  while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 1024 * 1024 &&
         m_sent < m_streamBytes) {
    const qint64 size = std::min<qint64>(chunk.size(), m_streamBytes - m_sent);
    m_sent += socket->write(chunk.constData(), size);
  }
}

void LoopbackHttpServer::OnData(QTcpSocket* socket) {
  const QByteArray request = socket->readAll();
  const QList<QByteArray> words = request.split(' ');
  if (words.size() >= 2 && words[0] == "GET") m_paths << words[1];
  if (m_silent) return;
  if (m_streamBytes >= 0) {
    QByteArray headers = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n";
    if (m_streamLength) headers += "Content-Length: " + QByteArray::number(m_streamBytes) + "\r\n";
    socket->write(headers + "\r\n");
    connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { SendMore(socket); });
    SendMore(socket);
    return;
  }
  if (m_dripMs > 0) {
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n");
    auto* drip = new QTimer(socket);
    connect(drip, &QTimer::timeout, socket, [this, socket] { m_sent += socket->write("2"); });
    drip->start(m_dripMs);
    return;
  }
  // A little later, as a server far away would: the window must go on meanwhile.
  QTimer::singleShot(AnswerDelayMs, socket, [this, socket] {
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: " +
                  QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
    socket->disconnectFromHost();
  });
}

}  // namespace vexmora::test
