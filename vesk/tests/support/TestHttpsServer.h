#pragma once

#include <QByteArray>
#include <QHash>
#include <QSslServer>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

// A small HTTPS server on 127.0.0.1 for tests, with a certificate for
// "localhost" and 127.0.0.1 signed by a throwaway test CA. It answers each
// request for a known path with its canned answer (404 otherwise) and
// closes the connection.
class TestHttpsServer : public QObject {
  Q_OBJECT

 public:
  struct Answer {
    Answer(QByteArray body = {}, QByteArray contentType = "application/json", int status = 200,
           QByteArray contentEncoding = {})
        : body(std::move(body)),
          contentType(std::move(contentType)),
          status(status),
          contentEncoding(std::move(contentEncoding)) {}

    QByteArray body;
    QByteArray contentType;
    int status;
    // Sent as Content-Encoding when set; `body` is then already encoded.
    QByteArray contentEncoding;
  };

  TestHttpsServer();

  void answer(const QString &path, Answer answer) { answers_.insert(path, std::move(answer)); }
  // The answer for paths without one of their own (404 until set).
  void answerEverythingElse(Answer answer) { fallback_ = std::move(answer); }
  // https://localhost:<port>
  QUrl baseUrl() const;
  QString rootCertificatePath() const { return rootCertificate_; }
  // How many requests asked for `path`.
  int requestsFor(const QString &path) const { return requests_.value(path); }
  // A header of the last request for `path` (name in lower case).
  QByteArray lastHeader(const QString &path, const QByteArray &name) const {
    return lastHeaders_.value(path).value(name);
  }
  // Makes this process trust the test CA for every later TLS connection.
  void trustInThisProcess() const;

 private:
  void serve();

  QTemporaryDir directory_;
  QString rootCertificate_;
  QSslServer server_;
  QHash<QString, Answer> answers_;
  Answer fallback_{"not found", "text/plain", 404};
  QHash<QString, int> requests_;
  QHash<QString, QHash<QByteArray, QByteArray>> lastHeaders_;
};
