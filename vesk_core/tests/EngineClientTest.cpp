// The engine client against the real libvesk_engine.so, as the interface
// uses it: one process, one client, one event stream.
#include <QtTest>

#include "WaitFor.h"
#include "engine/BoundaryError.h"
#include "engine/EngineClient.h"
#include "engine/GlobalStream.h"

namespace {

QList<EventEntry> eventsOf(const QSignalSpy &spy) {
  QList<EventEntry> events;
  for (const auto &arguments : spy) events.append(arguments.at(0).value<EventEntry>());
  return events;
}

bool hasEvent(const QSignalSpy &spy, int kind, const QString &prefix) {
  for (const EventEntry &event : eventsOf(spy)) {
    if (event.kind == kind && event.message.startsWith(prefix)) return true;
  }
  return false;
}

}  // namespace

class EngineClientTest : public QObject {
  Q_OBJECT

  QTemporaryDir directory_;
  EngineClient *client_ = nullptr;

  QString path(const QString &name) const { return directory_.filePath(name); }

 private slots:
  void initTestCase() {
    QVERIFY(directory_.isValid());
    client_ = &EngineClient::instance();
    GlobalStream::instance().globalStream();
    test::waitFor(client_->initSdk());
    // The subscription is taken by an engine worker; once each of the four
    // workers has answered a later call, it is in place.
    for (int i = 0; i < 4; ++i) test::waitFor(client_->stopMitmServer());
  }

  void certificateOperationsWriteTheirFiles() {
    // A non-ASCII folder proves that texts cross as UTF-8 bytes.
    QVERIFY(QDir(directory_.path()).mkpath(QStringLiteral("证书")));
    const QString ca = path(QStringLiteral("证书/root_crt.crt"));
    const QString caKey = path(QStringLiteral("证书/root.key"));
    test::waitFor(client_->generateCaFile(ca, caKey));
    QVERIFY(QFileInfo(ca).size() > 0);

    const QString cert = path(QStringLiteral("证书/server_crt.crt"));
    const QString key = path(QStringLiteral("证书/server.key"));
    test::waitFor(client_->generateServerFile(
        cert, key, {QStringLiteral("steamcommunity.com"), QStringLiteral("velkor.test")}, ca,
        caKey));
    const auto certificates = QSslCertificate::fromPath(cert);
    QCOMPARE(certificates.size(), 1);
    const QStringList names = certificates.first().subjectAlternativeNames().values(QSsl::DnsEntry);
    QVERIFY2(names.contains("steamcommunity.com") && names.contains("velkor.test"),
             qPrintable(names.join(", ")));
  }

  void theEndWaitsForCertificatesBeingWritten() {
    // Nothing in flight: done at once.
    test::waitFor(client_->waitForFileOperations());
    const QString ca = path("waited/root_crt.crt");
    const QString caKey = path("waited/root.key");
    QVERIFY(QDir(directory_.path()).mkpath("waited"));
    QCoro::Task<> making = client_->generateCaFile(ca, caKey);
    test::waitFor(client_->waitForFileOperations());
    // The key and the certificate are whole once the wait is over.
    QVERIFY(QFileInfo(caKey).size() > 0);
    QCOMPARE(QSslCertificate::fromPath(ca).size(), 1);
    test::waitFor(std::move(making));
  }

  void anEngineFailureReachesTheCaller() {
    try {
      test::waitFor(client_->generateServerFile(path("s.crt"), path("s.key"), {},
                                                path("missing.crt"), path("missing.key")));
      QFAIL("generating from a missing root must fail");
    } catch (const BoundaryError &error) {
      QVERIFY2(error.code() == QLatin1String("RESULT_ERROR") ||
                   error.code() == QLatin1String("PANIC_ERROR"),
               qPrintable(error.toString()));
      QVERIFY(!error.message().isEmpty());
    }
  }

  // Both servers started and stopped through the client; every listener of
  // the broadcast hears the events posted while it listens.
  void serversRunUntilStoppedAndEveryListenerHearsThem() {
    const QString ca = path(QStringLiteral("root_crt.crt"));
    const QString caKey = path(QStringLiteral("root.key"));
    test::waitFor(client_->generateCaFile(ca, caKey));
    const QString cert = path(QStringLiteral("server_crt.crt"));
    const QString key = path(QStringLiteral("server.key"));
    test::waitFor(
        client_->generateServerFile(cert, key, {QStringLiteral("example.test")}, ca, caKey));

    GlobalStream &stream = GlobalStream::instance().globalStream();
    QSignalSpy first(&stream, &GlobalStream::eventReceived);
    auto second = std::make_unique<QSignalSpy>(&stream, &GlobalStream::eventReceived);

    const QList<ProxyDomainInfo> domains{
        {QStringLiteral("https://127.0.0.1:9/"), QStringLiteral("example.test"), 443}};
    bool webStopped = false;
    client_->runServer(domains, cert, key, true, path("mitm_port"), {}).then([&] {
      webStopped = true;
    });
    QTRY_VERIFY(hasEvent(first, 1, QStringLiteral("Server started:")));
    QVERIFY(hasEvent(*second, 1, QStringLiteral("Server started:")));

    bool proxyStopped = false;
    client_->runMitmServer(QStringLiteral("127.0.0.1:9"), domains, ca, caKey, path("mitm_port"))
        .then([&] { proxyStopped = true; });
    QTRY_VERIFY(hasEvent(first, 2, QStringLiteral("Server started:")));
    QVERIFY(QFileInfo(path("mitm_port")).size() > 0);

    // One listener leaves; the other still hears the stops.
    second.reset();
    test::waitFor(client_->stopServer());
    test::waitFor(client_->stopMitmServer());
    QTRY_VERIFY(webStopped && proxyStopped);
    QVERIFY(hasEvent(first, 1, QStringLiteral("Server stop")));
    QVERIFY(hasEvent(first, 2, QStringLiteral("Server stop")));
  }
};

QTEST_GUILESS_MAIN(EngineClientTest)
#include "EngineClientTest.moc"
