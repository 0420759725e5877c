// The window's frame without a window: the route stack and its results,
// the tray's menu, and the ways the application ends.
#include <QApplication>
#include <QtTest>

#include "RecordingLog.h"
#include "ScriptedRun.h"
#include "WaitFor.h"
#include "page/home/HomeController.h"
#include "page/menu/TrayManager.h"
#include "page/shell/PageRouter.h"
#include "page/shell/WindowController.h"
#include "utils/SpUtil.h"
#include "utils/StatisticsUtil.h"

namespace {

QCoro::Task<QVariant> awaitRoute(PageRouter &router, QString page,
                                 PageRouter::ConfirmAction confirm = {}) {
  co_return co_await router.push(page, {}, PageRouter::Kind::overlay, 0.3, std::move(confirm));
}

QCoro::Task<> record(QCoro::Task<QVariant> route, QVariantList &results) {
  results.append(co_await route);
}

// Clicks the tray menu's entry with this label.
void click(const TrayManager &tray, const QString &label) {
  for (QAction *action : tray.menu()->actions()) {
    if (action->text() == label) {
      action->trigger();
      return;
    }
  }
  QFAIL(qPrintable("the tray menu has no entry " + label));
}

}  // namespace

class WindowShellTest : public QObject {
  Q_OBJECT

  QTemporaryDir project_;
  std::unique_ptr<RunServices> services_;

  // A home controller on a scripted PAC run, with the window's end
  // recorded.
  struct Shell {
    explicit Shell(RunServices &services) : router("HomePage") {
      HomeController::Dependencies dependencies;
      dependencies.firstTask = services.run(script, ProxyPattern::pac);
      dependencies.configUseCase = services.config;
      dependencies.statistics = std::make_shared<StatisticsUtil>(
          [](const QUrl &) {}, QUrl(), "1.0.0", OsKind::linux, SpUtil::getInstance());
      dependencies.router = &router;
      dependencies.sleep = [](qint64) -> QCoro::Task<> { co_return; };
      dependencies.exit = [this](int code) { exits.append(code); };
      home = std::make_unique<HomeController>(std::move(dependencies));
      window = std::make_unique<WindowController>(*home, router, OsKind::linux,
                                                  [this](int code) { exits.append(code); });
    }

    RunScript script;
    PageRouter router;
    QList<int> exits;
    std::unique_ptr<HomeController> home;
    std::unique_ptr<WindowController> window;
  };

 private slots:
  void initTestCase() {
    RecordingLog::install();
    services_ = std::make_unique<RunServices>(project_.path());
    test::waitFor(services_->config->getVeskConfig());
  }

  void routesCloseWithTheirResults() {
    PageRouter router("HomePage");
    QVariantList results;
    record(awaitRoute(router, "KillView"), results);
    const int kill = router.topRouteId();
    record(awaitRoute(router, "StopAcceleratingDialog"), results);
    const int stop = router.topRouteId();
    QCOMPARE(router.pages(), (QStringList{"HomePage", "KillView", "StopAcceleratingDialog"}));

    // Without a confirm action, confirming closes with true.
    router.confirm(stop);
    QCOMPARE(results, QVariantList{true});
    // Closing a route closes the ones above it, with nothing.
    record(awaitRoute(router, "MenuView"), results);
    router.close(kill, 7);
    QCOMPARE(results, (QVariantList{true, QVariant(), 7}));
    QCOMPARE(router.depth(), 1);

    // The first route never closes.
    router.close(router.topRouteId());
    router.popToFirst();
    QCOMPARE(router.pages(), QStringList{"HomePage"});
  }

  void aConfirmActionDecidesWhenItsRouteCloses() {
    PageRouter router("HomePage");
    QVariantList results;
    QList<int> confirmed;
    record(awaitRoute(router, "KillView", [&confirmed](int id) { confirmed.append(id); }), results);
    const int id = router.topRouteId();
    router.confirm(id);
    QCOMPARE(confirmed, QList<int>{id});
    QVERIFY(router.isOpen(id));
    router.close(id, false);
    QCOMPARE(results, QVariantList{false});
  }

  void pagesCoverWhatLiesBelowAndOverlaysDoNot() {
    PageRouter router("HomePage");
    router.open("AcceleratedPage", {}, PageRouter::Kind::page);
    router.openOverlay("StopAcceleratingDialog", {}, 0.4);
    QVERIFY(router.isCovered(0));
    QVERIFY(!router.isCovered(1));
    QVERIFY(!router.isCovered(2));
    router.popToFirst();
    QVERIFY(!router.isCovered(0));
  }

  void theTrayMenuFollowsTheRun() {
    Shell shell(*services_);
    TrayManager tray(*shell.home, *shell.window, OsKind::linux);
    tray.start();
    const QStringList idle{"主页面", "开启加速", "", "Exit App"};
    QCOMPARE(tray.menuLabels(), idle);
    tray.listen();

    // The menu's start item starts a run, and then stops it.
    click(tray, "开启加速");
    QTRY_VERIFY(shell.home->accelerationOn());
    QCOMPARE(tray.menuLabels(), (QStringList{"主页面", "停止加速", "", "Exit App"}));
    QCOMPARE(shell.router.topPage(), QStringLiteral("AcceleratedPage"));
    click(tray, "停止加速");
    QTRY_VERIFY(!shell.home->accelerationOn());
    QCOMPARE(tray.menuLabels(), idle);
    QCOMPARE(shell.router.pages(), QStringList{"HomePage"});
  }

  void exitAppStopsTheRunFirst() {
    Shell shell(*services_);
    TrayManager tray(*shell.home, *shell.window, OsKind::linux);
    tray.start();
    // Without a run the stop still runs.
    click(tray, "Exit App");
    QTRY_COMPARE(shell.exits, QList<int>{0});
    QCOMPARE(shell.script.steps, (QStringList{"environment stop", "servers stop"}));
  }

  void theCloseButtonAsksBeforeStoppingARun_data() {
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("stops");
    QTest::addColumn<QList<int>>("exits");
    QTest::newRow("idle") << false << "" << QStringList{"environment stop", "servers stop"}
                          << QList<int>{0};
    QTest::newRow("running, confirmed")
        << true << "confirm" << QStringList{"environment stop", "servers stop"} << QList<int>{0};
    QTest::newRow("running, cancelled") << true << "cancel" << QStringList() << QList<int>();
  }
  void theCloseButtonAsksBeforeStoppingARun() {
    QFETCH(bool, running);
    QFETCH(QString, answer);
    QFETCH(QStringList, stops);
    QFETCH(QList<int>, exits);
    Shell shell(*services_);
    if (running) {
      test::waitFor(shell.home->trigger());
      QVERIFY(shell.home->accelerationOn());
      shell.script.steps.clear();
    }
    shell.window->closeWindow();
    if (running) {
      QCOMPARE(shell.router.topPage(), QStringLiteral("StopAcceleratingDialog"));
      QCOMPARE(shell.script.steps, QStringList());
      if (answer == "confirm") {
        shell.router.confirm(shell.router.topRouteId());
      } else {
        shell.router.close(shell.router.topRouteId());
      }
    }
    QTRY_COMPARE(shell.exits, exits);
    // A stopped run is not stopped twice.
    QCOMPARE(shell.script.steps, stops);
    QVERIFY(!shell.home->accelerationOn() || answer == "cancel");
  }
};

int main(int argc, char *argv[]) {
  // The tray's menu is a widget.
  QApplication application(argc, argv);
  WindowShellTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "WindowShellTest.moc"
