#include "tests/gui/loopback_http_server.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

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

void LoopbackHttpServer::OnConnection() {
  while (QTcpSocket* socket = m_server.nextPendingConnection()) {
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnData(socket); });
  }
}

void LoopbackHttpServer::OnData(QTcpSocket* socket) {
  const QByteArray request = socket->readAll();
  const QList<QByteArray> words = request.split(' ');
  if (words.size() >= 2 && words[0] == "GET") m_paths << words[1];
  if (m_silent) return;
  // A little later, as a server far away would: the window must go on meanwhile.
  QTimer::singleShot(AnswerDelayMs, socket, [this, socket] {
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: " +
                  QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
    socket->disconnectFromHost();
  });
}

}  // namespace vexmora::test
