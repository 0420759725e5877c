// Server starts learn their outcome from the engine: the real engine for
// the servers, a fake for what the use case hands it.
#include <QtTest>

#include "CertificateMaker.h"
#include "Infrastructure/server/impl/EngineWebServer.h"
#include "Infrastructure/server/impl/IMITMServer.h"
#include "JsonText.h"
#include "RecordingLog.h"
#include "TestHttpsServer.h"
#include "WaitFor.h"
#include "engine/EngineClient.h"
#include "engine/GlobalStream.h"
#include "service/ConfigService.h"
#include "service/PathService.h"
#include "usecase/CertificateUseCase.h"
#include "usecase/ConfigUseCase.h"
#include "usecase/ProxyServerUsecase.h"

namespace {

// Records what the web service is asked to run; the engine's answer comes
// from events the test posts.
class RecordingWebServer : public IProxyServerService {
 public:
  QCoro::Task<> start(bool isDynamic, QString, QList<ScriptInfoEntity> scripts, QString, QString,
                      QList<ProxyDomainInfoEntity> domains) override {
    dynamic = isDynamic;
    startedScripts = scripts;
    startedDomains = domains;
    co_return;
  }
  void close() override { ++closed; }

  bool dynamic = false;
  QList<ScriptInfoEntity> startedScripts;
  QList<ProxyDomainInfoEntity> startedDomains;
  int closed = 0;
};

}  // namespace

class ProxyServerUsecaseTest : public QObject {
  Q_OBJECT

  TestHttpsServer configServer_;
  QTemporaryDir project_;
  std::shared_ptr<PathService> paths_;
  std::shared_ptr<ConfigUseCase> config_;

  std::shared_ptr<ProxyServerUsecase> realServers() {
    return std::make_shared<ProxyServerUsecase>(
        std::make_shared<EngineWebServer>(EngineClient::instance()),
        std::make_shared<IMITMServer>(EngineClient::instance()), config_, GlobalStream::instance(),
        false);
  }

 private slots:
  void initTestCase() {
    configServer_.trustInThisProcess();
    configServer_.answer("/config/data.json",
                         {jsonText("{'data': [{'host': 'example.test', 'target': "
                                   "'https://127.0.0.1:9/'}], 'scripts': [{'name': 'on', "
                                   "'filename': 'on.js', 'default_enable': true}, {'name': "
                                   "'off', 'filename': 'off.js', 'default_enable': false}]}")});
    RecordingLog::install();
    paths_ = std::make_shared<PathService>(project_.path(), '/', "");
    auto service = std::make_shared<ConfigService>(std::make_shared<QNetworkAccessManager>(),
                                                   configServer_.baseUrl(), QString(), "macos");
    config_ = std::make_shared<ConfigUseCase>(service, paths_, certificateMaker(paths_),
                                              "velkor.test", "1.0.0");
    GlobalStream::instance().globalStream();
    test::waitFor(EngineClient::instance().initSdk());
    test::waitFor(config_->getVeskConfig());
    test::waitFor(config_->waitForBackgroundWork());
    // The engine reads every script it is given.
    for (const char *name : {"on.js", "off.js"}) {
      QFile script(paths_->getScriptDirectoryPath() + "/" + name);
      QVERIFY(script.open(QIODevice::WriteOnly));
      script.write("console.log('velkor');");
    }
  }

  void bothServersStartAndReportTheirPorts() {
    auto servers = realServers();
    // A stop event left over from an earlier run does not decide the start.
    auto web = servers->startWebServer(ProxyPattern::pac);
    emit GlobalStream::instance().eventReceived(EventEntry{1, "Server stop"});
    const ServerResult webResult = test::waitFor(std::move(web));
    QVERIFY2(webResult.status == ServerStatus::started, qPrintable(webResult.toString()));
    QVERIFY2(webResult.webProxyPort().toInt() > 0, qPrintable(webResult.toString()));

    const ServerResult mitm = test::waitFor(servers->startMitmServer(webResult.webProxyPort()));
    QCOMPARE(toString(mitm.status), toString(ServerStatus::started));
    QCOMPARE(toString(mitm.webType), toString(WebType::mitm));
    QVERIFY2(mitm.mitmProxyPort().toInt() > 0, qPrintable(mitm.toString()));

    QSignalSpy events(&GlobalStream::instance(), &GlobalStream::eventReceived);
    servers->stopWebServer();
    servers->stopMitmServer();
    QTRY_COMPARE(events.size(), 2);
  }

  void anEngineRefusalEndsTheStartWithItsError() {
    QFile::rename(paths_->getCertificatePath(), paths_->getCertificatePath() + ".away");
    const ServerResult result = test::waitFor(realServers()->startWebServer(ProxyPattern::pac));
    QFile::rename(paths_->getCertificatePath() + ".away", paths_->getCertificatePath());
    QCOMPARE(toString(result.status), toString(ServerStatus::error));
    QVERIFY2(!result.payload.isEmpty(), qPrintable(result.toString()));
    QCOMPARE(result.webProxyPort(), QString());
  }

  void theServiceGetsTheConfiguredDomainsAndEnabledScripts() {
    auto web = std::make_shared<RecordingWebServer>();
    ProxyServerUsecase servers(web, std::make_shared<IMITMServer>(EngineClient::instance()),
                               config_, GlobalStream::instance(), false);
    for (const bool scriptsOn : {true, false}) {
      config_->setScriptsEnabled(scriptsOn);
      auto start = servers.startWebServer(ProxyPattern::hosts);
      emit GlobalStream::instance().eventReceived(EventEntry{1, "Server started:80,443"});
      QCOMPARE(test::waitFor(std::move(start)).webProxyPort(), QStringLiteral("80"));
      QVERIFY(!web->dynamic);
      QCOMPARE(web->startedDomains.size(), 2);
      QCOMPARE(web->startedDomains.at(0).host, QStringLiteral("example.test"));
      QCOMPARE(web->startedDomains.at(1).forwardDomainName, QStringLiteral("http://127.0.0.1/"));
      QCOMPARE(web->startedScripts.size(), scriptsOn ? 1 : 0);
      if (scriptsOn) QVERIFY(web->startedScripts.first().scriptPath.endsWith("/on.js"));
    }
    config_->setScriptsEnabled(true);
  }

  void aBindFailureIsTheFailedResult() {
    auto web = std::make_shared<RecordingWebServer>();
    ProxyServerUsecase servers(web, std::make_shared<IMITMServer>(EngineClient::instance()),
                               config_, GlobalStream::instance(), true);
    auto start = servers.startWebServer(ProxyPattern::hosts);
    emit GlobalStream::instance().eventReceived(EventEntry{2, "Server started:5000"});
    emit GlobalStream::instance().eventReceived(
        EventEntry{1, "Server error: 443,Address already in use"});
    const ServerResult result = test::waitFor(std::move(start));
    QVERIFY(web->dynamic);
    QCOMPARE(toString(result.status), toString(ServerStatus::error));
    QCOMPARE(result.payload, QStringLiteral("Server error: 443,Address already in use"));
  }

  void portsAreReadFromTheEventTexts_data() {
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("webPort");
    QTest::addColumn<QString>("mitmPort");
    QTest::newRow("web service") << "Server started:80,443"
                                 << "80"
                                 << "80,443";
    QTest::newRow("proxy") << "Server started:41000"
                           << "41000"
                           << "41000";
    QTest::newRow("no port") << "Server started"
                             << ""
                             << "";
    QTest::newRow("error") << "Server error: 443,in use"
                           << ""
                           << "";
  }
  void portsAreReadFromTheEventTexts() {
    QFETCH(QString, payload);
    QFETCH(QString, webPort);
    QFETCH(QString, mitmPort);
    const ServerResult result{ServerStatus::started, payload, WebType::webProxy};
    QCOMPARE(result.webProxyPort(), webPort);
    QCOMPARE(result.mitmProxyPort(), mitmPort);
  }
};

QTEST_GUILESS_MAIN(ProxyServerUsecaseTest)
#include "ProxyServerUsecaseTest.moc"
