// The home screen's control of a run: every outcome of a start, the port
// dialog, the one-second minimum, cancelling, and the decisions about
// presses and mode changes while a start is pending. Runs follow a script;
// the clock, the processes and the usage events are the test's.
#include <QtTest>

#include "FakeProcessService.h"
#include "RecordingApp.h"
#include "RecordingLog.h"
#include "ScriptedRun.h"
#include "WaitFor.h"
#include "page/home/HomeController.h"
#include "page/shell/PageRouter.h"
#include "startup/EntryPoint.h"
#include "usecase/ProcessUseCase.h"
#include "utils/SpUtil.h"
#include "utils/StatisticsUtil.h"

namespace {

// One home controller with its runs, clock, process service and usage
// events.
struct Bench {
  Bench(RunServices &services, OsKind os, int startClockMs = HomeController::kStartClockMs)
      : router(QStringLiteral("HomePage")) {
    firstRun = services.run(pac, ProxyPattern::pac);
    HomeController::Dependencies dependencies;
    dependencies.firstTask = firstRun;
    dependencies.taskOf = [this, &services](ProxyPattern pattern) {
      if (!shared.contains(int(pattern))) {
        RunScript &script = pattern == ProxyPattern::hosts    ? hosts
                            : pattern == ProxyPattern::system ? system
                                                              : sharedPac;
        shared.insert(int(pattern), services.run(script, pattern));
      }
      return shared.value(int(pattern));
    };
    dependencies.configUseCase = services.config;
    dependencies.statistics = std::make_shared<StatisticsUtil>(
        [this](const QUrl &url) { sent.append(url.path()); }, QUrl("https://stats.test"), "1.0.0",
        os, SpUtil::getInstance());
    dependencies.router = &router;
    dependencies.processes = std::make_shared<ProcessUseCase>(processes, os);
    dependencies.os = os;
    dependencies.version = "1.0.0";
    dependencies.now = [this] { return now; };
    dependencies.sleep = [this](qint64 ms) -> QCoro::Task<> {
      sleeps.append(ms);
      if (sleepGate) {
        const Pending<bool> gate = *sleepGate;
        co_await gate.wait();
      }
    };
    dependencies.exit = [this](int code) { exitCodes.append(code); };
    dependencies.recoverRun = [this]() -> QCoro::Task<QString> {
      if (recoveryGate) {
        const Pending<bool> gate = *recoveryGate;
        co_await gate.wait();
      }
      co_return QStringLiteral("undid the PAC setting of a run that did not stop (process 7)");
    };
    dependencies.startClockMs = startClockMs;
    home = std::make_unique<HomeController>(std::move(dependencies));
  }

  RunScript pac, sharedPac, system, hosts;
  std::shared_ptr<VeskTask> firstRun;
  QHash<int, std::shared_ptr<VeskTask>> shared;
  PageRouter router;
  QStringList sent;
  qint64 now = 10'000;
  QList<qint64> sleeps;
  std::optional<Pending<bool>> sleepGate;
  std::optional<Pending<bool>> recoveryGate;
  std::shared_ptr<FakeProcessService> processes = std::make_shared<FakeProcessService>();
  QList<int> exitCodes;
  std::unique_ptr<HomeController> home;
};

const ServerResult kWebStarted{ServerStatus::started, "Server started:8080,8443",
                               WebType::webProxy};

}  // namespace

class HomeControllerTest : public QObject {
  Q_OBJECT

  QTemporaryDir project_;
  std::unique_ptr<RunServices> services_;
  std::shared_ptr<RecordingLog> log_;
  std::shared_ptr<RecordingApp> app_;

 private slots:
  void initTestCase() {
    services_ = std::make_unique<RunServices>(project_.path());
    app_ = std::make_shared<RecordingApp>();
    ServiceRegistry::instance().registerFactory<EntryPoint>([this] { return app_; });
    log_ = RecordingLog::install();
    // The configuration is built (and its certificate made) once, here.
    test::waitFor(services_->config->getVeskConfig());
  }

  void init() {
    app_->toasts.clear();
    log_->messages.clear();
  }

  void aSuccessfulStartOpensTheAcceleratedScreenAndAStopReturns() {
    Bench bench(*services_, OsKind::linux);
    HomeController &home = *bench.home;
    QCOMPARE(toString(home.pattern()), toString(ProxyPattern::pac));
    QCOMPARE(home.starSpeed(), HomeController::kRestingStarSpeed);

    test::waitFor(home.trigger());
    QCOMPARE(bench.pac.steps, (QStringList{"verify", "servers start", "running"}));
    QVERIFY(home.accelerationOn());
    QVERIFY(!home.isAccelerating());
    QVERIFY(!home.startClockRunning());
    QCOMPARE(home.starSpeed(), HomeController::kRestingStarSpeed);
    QCOMPARE(bench.router.pages(), (QStringList{"HomePage", "AcceleratedPage"}));
    QCOMPARE(bench.sent, QStringList{"/stat/click_start"});
    QVERIFY(log_->has(QStringLiteral("启动服务: TaskStatus.success")));

    // A dialog above the accelerated screen goes too.
    bench.router.openOverlay("StopAcceleratingDialog");
    test::waitFor(home.trigger());
    QCOMPARE(bench.pac.steps.mid(3), (QStringList{"environment stop", "servers stop"}));
    QVERIFY(!home.accelerationOn());
    QCOMPARE(bench.router.pages(), QStringList{"HomePage"});
    QVERIFY(log_->has(QStringLiteral("关闭服务成功")));
  }

  void failedStartsReturnToIdle_data() {
    QTest::addColumn<int>("os");
    QTest::addColumn<int>("verifies");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QList<int>>("lookups");
    QTest::addColumn<QStringList>("accepted");
    const QStringList serverEvents{"/stat/click_start", "/stat/start_error", "/stat/server_error"};
    QTest::newRow("verification") << int(OsKind::macos) << int(VerifyState::verifying) << QString()
                                  << QStringList{"/stat/click_start", "/stat/start_error",
                                                 "/stat/verify_error"}
                                  << QList<int>() << QStringList();
    QTest::newRow("port 443 on macOS") << int(OsKind::macos) << int(VerifyState::verified)
                                       << "Server error: 443, Address already in use"
                                       << serverEvents << QList<int>{443} << QStringList{"*.443"};
    QTest::newRow("80 is looked for first")
        << int(OsKind::macos) << int(VerifyState::verified) << "Server error: 80,443 in use"
        << serverEvents << QList<int>{80} << QStringList{"*.80"};
    QTest::newRow("8080 counts as 80")
        << int(OsKind::windows) << int(VerifyState::verified) << "Server error: 8080"
        << serverEvents << QList<int>{80} << QStringList{"0.0.0.0:80"};
    QTest::newRow("no port named")
        << int(OsKind::windows) << int(VerifyState::verified) << "Server error: refused"
        << serverEvents << QList<int>() << QStringList();
    QTest::newRow("Linux looks up any address")
        << int(OsKind::linux) << int(VerifyState::verified) << "Server error: 443" << serverEvents
        << QList<int>{443} << QStringList{"0.0.0.0:443"};
    QTest::newRow("no lookup elsewhere")
        << int(OsKind::other) << int(VerifyState::verified) << "Server error: 443" << serverEvents
        << QList<int>() << QStringList();
  }
  void failedStartsReturnToIdle() {
    QFETCH(int, os);
    QFETCH(int, verifies);
    QFETCH(QString, payload);
    QFETCH(QStringList, events);
    QFETCH(QList<int>, lookups);
    QFETCH(QStringList, accepted);
    Bench bench(*services_, OsKind(os));
    bench.pac.verifies = VerifyState(verifies);
    bench.pac.results = {kWebStarted, {ServerStatus::error, payload, WebType::mitm}};
    // Nobody holds the port: the lookup ends quietly.
    test::waitFor(bench.home->trigger());

    QCOMPARE(bench.sent, events);
    QCOMPARE(bench.processes->lookups, lookups);
    QCOMPARE(bench.processes->accepted, accepted);
    QVERIFY(!bench.home->accelerationOn());
    QVERIFY(!bench.home->isAccelerating());
    QCOMPARE(bench.home->starSpeed(), HomeController::kRestingStarSpeed);
    QCOMPARE(bench.router.pages(), QStringList{"HomePage"});
    QVERIFY(log_->has(QStringLiteral("启动服务失败: TaskResult{status: ")));
    // What the start changed is undone.
    QCOMPARE(bench.pac.steps.mid(bench.pac.steps.size() - 2),
             (QStringList{"environment stop", "servers stop"}));
  }

  void thePortHolderDialogRetriesOnlyAfterAnEndedProcess_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("killWorks");
    QTest::addColumn<QList<qint64>>("killed");
    QTest::addColumn<int>("starts");
    QTest::newRow("confirmed, process ended") << "confirm" << true << QList<qint64>{4242} << 2;
    QTest::newRow("confirmed, end failed") << "confirm" << false << QList<qint64>{4242} << 1;
    QTest::newRow("cancelled") << "cancel" << true << QList<qint64>() << 1;
  }
  void thePortHolderDialogRetriesOnlyAfterAnEndedProcess() {
    QFETCH(QString, answer);
    QFETCH(bool, killWorks);
    QFETCH(QList<qint64>, killed);
    QFETCH(int, starts);
    Bench bench(*services_, OsKind::macos);
    bench.pac.results = {{ServerStatus::error, "Server error: 443, in use", WebType::webProxy}};
    bench.processes->holder = {-1, 4242, "nginx"};
    bench.processes->killWorks = killWorks;
    bench.home->triggerAcceleration();

    QTRY_COMPARE(bench.router.topPage(), QStringLiteral("KillView"));
    QCOMPARE(bench.router.topArguments().value("processName").toString(), QStringLiteral("nginx"));
    QCOMPARE(bench.router.topArguments().value("port").toString(), QStringLiteral("443"));
    // The retry succeeds.
    bench.pac.results = {kWebStarted};
    if (answer == "confirm") {
      bench.router.confirm(bench.router.topRouteId());
    } else {
      bench.router.close(bench.router.topRouteId());
    }
    QCOMPARE(bench.processes->killed, killed);
    QTRY_COMPARE(bench.pac.steps.count("servers start"), starts);
    QTRY_COMPARE(bench.home->accelerationOn(), starts == 2);
    if (!killed.isEmpty()) QVERIFY(log_->has(QStringLiteral("杀死进程 4242")));
  }

  void aStartWaitsUntilAnEarlierRunIsUndone() {
    Bench bench(*services_, OsKind::linux);
    bench.recoveryGate = Pending<bool>();
    bench.home->onInit();
    bench.home->triggerAcceleration();
    QVERIFY(bench.home->isAccelerating());
    QVERIFY(bench.pac.steps.isEmpty());
    // A second press meanwhile is the same pending start.
    bench.home->triggerAcceleration();

    bench.recoveryGate->set(true);
    QTRY_VERIFY(bench.home->accelerationOn());
    QCOMPARE(bench.pac.steps, (QStringList{"verify", "servers start", "running"}));
    QVERIFY(log_->has(QStringLiteral("undid the PAC setting of a run that did not stop")));
    QCOMPARE(bench.sent.count("/stat/click_start"), 1);
  }

  void theAnimationLastsAtLeastOneSecond_data() {
    QTest::addColumn<qint64>("startTakesMs");
    QTest::addColumn<QList<qint64>>("sleeps");
    QTest::newRow("200 ms start") << qint64(200) << QList<qint64>{800};
    QTest::newRow("999 ms start") << qint64(999) << QList<qint64>{1};
    QTest::newRow("one second") << qint64(1000) << QList<qint64>();
    QTest::newRow("slow start") << qint64(2500) << QList<qint64>();
  }
  void theAnimationLastsAtLeastOneSecond() {
    QFETCH(qint64, startTakesMs);
    QFETCH(QList<qint64>, sleeps);
    Bench bench(*services_, OsKind::linux);
    bench.pac.hold();
    bench.sleepGate = Pending<bool>();
    bench.home->triggerAcceleration();
    QVERIFY(bench.home->isAccelerating());
    QCOMPARE(bench.home->starSpeed(), HomeController::kStartingStarSpeed);
    QTRY_COMPARE(bench.pac.steps.count("servers start"), 1);

    bench.now += startTakesMs;
    bench.pac.release();
    QTRY_VERIFY(bench.home->accelerationOn());
    QCOMPARE(bench.sleeps, sleeps);
    if (!sleeps.isEmpty()) {
      // Still the start animation, and still the home screen.
      QVERIFY(bench.home->isAccelerating());
      QCOMPARE(bench.router.depth(), 1);
      bench.sleepGate->set(true);
    }
    QVERIFY(!bench.home->isAccelerating());
    QCOMPARE(bench.router.topPage(), QStringLiteral("AcceleratedPage"));
  }

  void aCancelledStartEndsIdleWithItsEffectsUndone() {
    Bench bench(*services_, OsKind::linux);
    bench.pac.hold();
    bench.home->triggerAcceleration();
    QTRY_COMPARE(bench.pac.steps.count("servers start"), 1);
    test::waitFor(bench.home->breakAcc());
    QVERIFY(bench.home->cancelRequested());
    QVERIFY(!bench.home->isAccelerating());
    QCOMPARE(bench.pac.steps,
             (QStringList{"verify", "servers start", "environment stop", "servers stop"}));

    // The start goes on and succeeds; what it set up is undone again.
    bench.pac.release();
    QCOMPARE(bench.pac.steps.mid(4), (QStringList{"running", "environment stop", "servers stop"}));
    QVERIFY(!bench.home->accelerationOn());
    QVERIFY(!bench.home->isAccelerating());
    QCOMPARE(bench.router.pages(), QStringList{"HomePage"});
    QTRY_VERIFY(!bench.home->cancelRequested());
  }

  void pressesAndModeChangesWhileAStartIsPending() {
    Bench bench(*services_, OsKind::linux);
    bench.pac.hold();
    bench.pac.results = {{ServerStatus::error, "Server error: bind", WebType::webProxy}};
    bench.home->triggerAcceleration();
    QTRY_COMPARE(bench.pac.steps.count("servers start"), 1);
    // The tray's press is ignored; the mode chosen waits for the start.
    bench.home->triggerAcceleration();
    bench.home->selectPattern(int(ProxyPattern::hosts));
    QCOMPARE(bench.pac.steps.count("servers start"), 1);
    QCOMPARE(toString(bench.home->pattern()), toString(ProxyPattern::pac));

    bench.pac.release();
    QTRY_COMPARE(toString(bench.home->pattern()), toString(ProxyPattern::hosts));
    test::waitFor(bench.home->trigger());
    QCOMPARE(bench.hosts.steps, (QStringList{"verify", "servers start"}));
    QVERIFY(bench.home->accelerationOn());
  }

  void aStartThatFailsWithAnErrorIsExplained() {
    Bench bench(*services_, OsKind::linux);
    bench.pac.error = "the engine did not answer";
    test::waitFor(bench.home->trigger());
    QCOMPARE(app_->toasts, QStringList{QStringLiteral("加速启动失败：the engine did not answer")});
    QVERIFY(!bench.home->isAccelerating());
    QVERIFY(!bench.home->startClockRunning());
    QVERIFY(!bench.home->accelerationOn());
    QCOMPARE(bench.sent, QStringList{"/stat/click_start"});
  }

  void aSlowStartLosesItsAnimationButStillCounts() {
    Bench bench(*services_, OsKind::linux, 10);
    bench.pac.hold();
    bench.home->triggerAcceleration();
    QTRY_VERIFY(!bench.home->isAccelerating());
    QCOMPARE(bench.home->starSpeed(), HomeController::kRestingStarSpeed);
    bench.pac.release();
    QTRY_VERIFY(bench.home->accelerationOn());
    QCOMPARE(bench.router.topPage(), QStringLiteral("AcceleratedPage"));
  }

  void aChosenModeIsTheRegistrysSharedRun() {
    Bench bench(*services_, OsKind::linux);
    for (const ProxyPattern pattern :
         {ProxyPattern::hosts, ProxyPattern::system, ProxyPattern::pac}) {
      bench.home->selectPattern(int(pattern));
      QCOMPARE(toString(bench.home->pattern()), toString(pattern));
      QCOMPARE(bench.home->currentTask(), bench.shared.value(int(pattern)));
    }
    // The first run of a launch is a PAC run of its own.
    QVERIFY(bench.home->currentTask() != bench.firstRun);
  }

  void theSwitchesAreTheConfigurationsFlags() {
    Bench bench(*services_, OsKind::linux);
    QSignalSpy changed(bench.home.get(), &HomeController::switchesChanged);
    bench.home->setSkipCertificateCheck(true);
    bench.home->setScriptsEnabled(false);
    QVERIFY(services_->config->skipCertificateCheck());
    QVERIFY(!services_->config->scriptsEnabled());
    QCOMPARE(changed.count(), 2);
    bench.home->setSkipCertificateCheck(false);
    bench.home->setScriptsEnabled(true);
  }

  void theWindowsInstallerStartsThroughHiddenScripts() {
    QTemporaryDir directory;
    RunScript script;
    QStringList commands;
    int exitCode = 0;
    HomeController::Dependencies dependencies;
    dependencies.firstTask = services_->run(script, ProxyPattern::pac);
    dependencies.workingDirectory = directory.path();
    dependencies.runProgram = [&commands, &exitCode](QString program,
                                                     QStringList arguments) -> QCoro::Task<int> {
      commands.append(program + " " + arguments.join(' '));
      co_return exitCode;
    };
    HomeController home(dependencies);
    QVERIFY(test::waitFor(home.runSetupExe("C:\\Velkor\\VelkorInstaller.exe")));
    QCOMPARE(commands, QStringList{"cmd /c cscript setup.vbs"});
    QFile batch(directory.filePath("setup.bat"));
    QVERIFY(batch.open(QIODevice::ReadOnly));
    QCOMPARE(batch.readAll(), QByteArray("@echo off\r\npowershell Start-Process "
                                         "\"C:\\Velkor\\VelkorInstaller.exe\" -Verb RunAs "
                                         "-WindowStyle Hidden\r\n"));
    QFile vbs(directory.filePath("setup.vbs"));
    QVERIFY(vbs.open(QIODevice::ReadOnly));
    QCOMPARE(vbs.readAll(),
             QByteArray("CreateObject(\"Wscript.Shell\").Run \"cmd /c setup.bat\",0,True\r\n"));
    exitCode = 1;
    QVERIFY(!test::waitFor(home.runSetupExe("C:\\Velkor\\VelkorInstaller.exe")));
  }

  void windowsOffersANewerVersion() {
    Bench bench(*services_, OsKind::windows);
    services_->configService->newest = {"9.0.0", "https://updates.test/9.exe", "faster"};
    bench.home->onInit();
    QTRY_COMPARE(bench.router.topPage(), QStringLiteral("UpdateView"));
    QCOMPARE(bench.router.topArguments().value("version").toString(), QStringLiteral("9.0.0"));
    QCOMPARE(bench.router.topArguments().value("releaseNotes").toString(),
             QStringLiteral("faster"));
    services_->configService->newest = {};
  }
};

QTEST_MAIN(HomeControllerTest)
#include "HomeControllerTest.moc"
