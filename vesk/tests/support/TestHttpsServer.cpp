#include "TestHttpsServer.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <stdexcept>

#include "test_certificates.h"

TestHttpsServer::TestHttpsServer() {
  const auto files = vesk::test::make_test_certificates(directory_.path().toStdString());
  rootCertificate_ = QString::fromStdString(files.root_cert.string());
  QFile keyFile(QString::fromStdString(files.leaf_key.string()));
  if (!keyFile.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read the test key");
  QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
  configuration.setLocalCertificateChain(
      QSslCertificate::fromPath(QString::fromStdString(files.leaf_cert.string())));
  configuration.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa));
  configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
  server_.setSslConfiguration(configuration);
  if (!server_.listen(QHostAddress::LocalHost, 0)) {
    throw std::runtime_error("the test HTTPS server cannot listen on 127.0.0.1");
  }
  connect(&server_, &QTcpServer::pendingConnectionAvailable, this, &TestHttpsServer::serve);
}

QUrl TestHttpsServer::baseUrl() const {
  return QUrl(QStringLiteral("https://localhost:%1").arg(server_.serverPort()));
}

void TestHttpsServer::trustInThisProcess() const {
  QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
  configuration.addCaCertificates(QSslCertificate::fromPath(rootCertificate_));
  QSslConfiguration::setDefaultConfiguration(configuration);
}

void TestHttpsServer::serve() {
  while (QTcpSocket *socket = server_.nextPendingConnection()) {
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
      buffer->append(socket->readAll());
      if (!buffer->contains("\r\n\r\n")) return;
      const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
      const QString path = requestLine.size() > 1 ? QString::fromUtf8(requestLine.at(1)) : "";
      requests_[path] += 1;
      QHash<QByteArray, QByteArray> headers;
      const QList<QByteArray> lines = buffer->left(buffer->indexOf("\r\n\r\n")).split('\n');
      for (const QByteArray &line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
          headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
      }
      lastHeaders_.insert(path, headers);
      const Answer answer = answers_.value(path, fallback_);
      const QByteArray encoding = answer.contentEncoding.isEmpty()
                                      ? QByteArray()
                                      : "Content-Encoding: " + answer.contentEncoding + "\r\n";
      socket->write("HTTP/1.1 " + QByteArray::number(answer.status) +
                    " X\r\nContent-Type: " + answer.contentType + "\r\n" + encoding +
                    "Content-Length: " + QByteArray::number(answer.body.size()) +
                    "\r\nConnection: close\r\n\r\n" + answer.body);
      socket->disconnectFromHost();
    });
  }
}
