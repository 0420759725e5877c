// A run's order of steps, its outcomes, and its record for crash recovery,
// with fake environment and server parts.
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
#include "usecase/task/AbsProxyEnvTask.h"
#include "usecase/task/AbsProxyServerTask.h"
#include "usecase/task/VeskTask.h"

namespace {

struct Steps {
  QStringList calls;
};

class FakeEnvTask : public AbsProxyEnvTask {
 public:
  FakeEnvTask(Steps &steps, ProxyPattern pattern, VerifyState verifies)
      : steps_(steps), pattern_(pattern), verifies_(verifies) {}
  QString typeName() const override { return "FakeEnvTask"; }
  ProxyPattern pattern() const override { return pattern_; }
  QCoro::Task<VerifyState> verify() override {
    steps_.calls << "verify";
    co_return verifies_;
  }
  QCoro::Task<> running(QList<ServerResult> results) override {
    steps_.calls << "running " + results.last().payload;
    co_return;
  }
  QCoro::Task<> stop() override {
    steps_.calls << "environment stop";
    co_return;
  }

 private:
  Steps &steps_;
  ProxyPattern pattern_;
  VerifyState verifies_;
};

class FakeServerTask : public AbsProxyServerTask {
 public:
  FakeServerTask(Steps &steps, QList<ServerResult> results) : steps_(steps), results_(results) {}
  QString typeName() const override { return "FakeServerTask"; }
  QCoro::Task<QList<ServerResult>> start() override {
    steps_.calls << "servers start";
    co_return QList<ServerResult>(results_);
  }
  QCoro::Task<> stop() override {
    steps_.calls << "servers stop";
    co_return;
  }

 private:
  Steps &steps_;
  QList<ServerResult> results_;
};

const ServerResult kWebStarted{ServerStatus::started, "Server started:8080,8443",
                               WebType::webProxy};
const ServerResult kMitmFailed{ServerStatus::error, "Server error: bind", WebType::mitm};

}  // namespace

class VeskTaskTest : public QObject {
  Q_OBJECT

  TestHttpsServer configServer_;
  QTemporaryDir project_;
  std::shared_ptr<PathService> paths_;
  std::shared_ptr<ConfigUseCase> config_;
  std::shared_ptr<ProxyServerUsecase> servers_;
  std::shared_ptr<RecordingLog> log_;

  QString runStatePath() const { return project_.filePath(RunStateFile::kFileName); }

  VeskTask makeRun(Steps &steps, ProxyPattern pattern, VerifyState verifies,
                   QList<ServerResult> results) {
    return VeskTask(std::make_unique<FakeEnvTask>(steps, pattern, verifies),
                    std::make_unique<FakeServerTask>(steps, results), config_, servers_,
                    RunStateFile(runStatePath()));
  }

 private slots:
  void initTestCase() {
    configServer_.trustInThisProcess();
    configServer_.answer("/config/data.json", {jsonText("{'data': []}")});
    log_ = RecordingLog::install();
    paths_ = std::make_shared<PathService>(project_.path(), '/', "");
    auto service = std::make_shared<ConfigService>(std::make_shared<QNetworkAccessManager>(),
                                                   configServer_.baseUrl(), QString(), "macos");
    config_ = std::make_shared<ConfigUseCase>(service, paths_, certificateMaker(paths_),
                                              "velkor.test", "1.0.0");
    servers_ = std::make_shared<ProxyServerUsecase>(
        std::make_shared<EngineWebServer>(EngineClient::instance()),
        std::make_shared<IMITMServer>(EngineClient::instance()), config_, GlobalStream::instance(),
        false);
  }

  void aRunStartsInOrderAndStopsOnce() {
    Steps steps;
    VeskTask run =
        makeRun(steps, ProxyPattern::pac, VerifyState::verified,
                {kWebStarted, {ServerStatus::started, "Server started:9000", WebType::mitm}});
    const TaskResult result = test::waitFor(run.start());
    QCOMPARE(toString(result.status), toString(TaskStatus::success));
    QCOMPARE(steps.calls, (QStringList{"verify", "servers start", "running Server started:9000"}));
    QVERIFY(QFile::exists(runStatePath()));
    QVERIFY(log_->has("start proxy task FakeEnvTask FakeServerTask}"));

    test::waitFor(run.stop());
    test::waitFor(run.stop());
    QCOMPARE(steps.calls.mid(3), (QStringList{"environment stop", "servers stop"}));
    QVERIFY(log_->has(QStringLiteral("已经stop了")));
    QVERIFY(!QFile::exists(runStatePath()));
  }

  void failedStartsReportAndStillStop_data() {
    QTest::addColumn<int>("verifies");
    QTest::addColumn<QList<ServerResult>>("results");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("payload");
    QTest::newRow("verification") << int(VerifyState::verifying) << QList<ServerResult>()
                                  << toString(TaskStatus::unVerify) << QString();
    QTest::newRow("proxy start") << int(VerifyState::verified)
                                 << QList<ServerResult>{kWebStarted, kMitmFailed}
                                 << toString(TaskStatus::serverStartFailed) << kMitmFailed.payload;
  }
  void failedStartsReportAndStillStop() {
    QFETCH(int, verifies);
    QFETCH(QList<ServerResult>, results);
    QFETCH(QString, status);
    QFETCH(QString, payload);
    Steps steps;
    VeskTask run = makeRun(steps, ProxyPattern::system, VerifyState(verifies), results);
    // A stop before the start leaves the run stopped; the failed start that
    // follows must still be undone by the next stop.
    test::waitFor(run.stop());
    steps.calls.clear();
    const TaskResult result = test::waitFor(run.start());
    QCOMPARE(toString(result.status), status);
    QCOMPARE(result.serverResult ? result.serverResult->payload : QString(), payload);
    QVERIFY(!steps.calls.join(",").contains("running"));
    test::waitFor(run.stop());
    QVERIFY(steps.calls.contains("environment stop"));
    QVERIFY(!QFile::exists(runStatePath()));
  }

  void hostsRunsShowNoPort() {
    Steps steps;
    servers_->setProxyPort("1234");
    VeskTask run = makeRun(steps, ProxyPattern::hosts, VerifyState::verified, {kWebStarted});
    QCOMPARE(toString(test::waitFor(run.start()).status), toString(TaskStatus::success));
    QCOMPARE(servers_->proxyPort(), QString());
    QVERIFY(!steps.calls.join(",").contains("running"));
    test::waitFor(run.stop());
  }

  void theRecordNamesTheModeAndItsProcess() {
    const RunStateFile state(runStatePath());
    state.record(ProxyPattern::hosts);
    const auto run = state.read();
    QVERIFY(run.has_value());
    QCOMPARE(keyOf(run->pattern), QStringLiteral("hosts"));
    QCOMPARE(run->processId, QCoreApplication::applicationPid());
    QVERIFY(!RunStateFile::isRunning(*run));  // this process is not "another run"
    QVERIFY(RunStateFile::isRunning({ProxyPattern::pac, qint64(getppid())}));
    QVERIFY(!RunStateFile::isRunning({ProxyPattern::pac, 0}));
    state.clear();
    QVERIFY(!state.read().has_value());
  }
};

QTEST_GUILESS_MAIN(VeskTaskTest)
#include "VeskTaskTest.moc"
