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

  std::unique_ptr<HomeController> makeHome(RunScript &script, PageRouter &router,
                                           QList<int> &exits) {
    HomeController::Dependencies dependencies;
    dependencies.firstTask = services_->run(script, ProxyPattern::pac);
    dependencies.configUseCase = services_->config;
    dependencies.statistics = std::make_shared<StatisticsUtil>(
        [](const QUrl &) {}, QUrl(), "1.0.0", OsKind::linux, SpUtil::getInstance());
    dependencies.router = &router;
    dependencies.sleep = [](qint64) -> QCoro::Task<> { co_return; };
    dependencies.exit = [&exits](int code) { exits.append(code); };
    return std::make_unique<HomeController>(std::move(dependencies));
  }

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
    RunScript script;
    PageRouter router("HomePage");
    QList<int> exits;
    auto home = makeHome(script, router, exits);
    WindowController window(*home, router, OsKind::linux,
                            [&exits](int code) { exits.append(code); });
    TrayManager tray(*home, window, OsKind::linux);
    tray.start();
    const QStringList idle{"主页面", "开启加速", "", "Exit App"};
    QCOMPARE(tray.menuLabels(), idle);
    tray.listen();

    // The menu's start item starts a run, and then stops it.
    click(tray, "开启加速");
    QTRY_VERIFY(home->accelerationOn());
    QCOMPARE(tray.menuLabels(), (QStringList{"主页面", "停止加速", "", "Exit App"}));
    QCOMPARE(router.topPage(), QStringLiteral("AcceleratedPage"));
    click(tray, "停止加速");
    QTRY_VERIFY(!home->accelerationOn());
    QCOMPARE(tray.menuLabels(), idle);
    QCOMPARE(router.pages(), QStringList{"HomePage"});
  }

  void exitAppStopsTheRunFirst() {
    RunScript script;
    PageRouter router("HomePage");
    QList<int> exits;
    auto home = makeHome(script, router, exits);
    WindowController window(*home, router, OsKind::linux,
                            [&exits](int code) { exits.append(code); });
    TrayManager tray(*home, window, OsKind::linux);
    tray.start();
    // Without a run the stop still runs.
    click(tray, "Exit App");
    QTRY_COMPARE(exits, QList<int>{0});
    QCOMPARE(script.steps, (QStringList{"environment stop", "servers stop"}));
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
    RunScript script;
    PageRouter router("HomePage");
    QList<int> exited;
    auto home = makeHome(script, router, exited);
    WindowController window(*home, router, OsKind::linux,
                            [&exited](int code) { exited.append(code); });
    if (running) {
      test::waitFor(home->trigger());
      QVERIFY(home->accelerationOn());
      script.steps.clear();
    }
    window.closeWindow();
    if (running) {
      QCOMPARE(router.topPage(), QStringLiteral("StopAcceleratingDialog"));
      QCOMPARE(script.steps, QStringList());
      if (answer == "confirm") {
        router.confirm(router.topRouteId());
      } else {
        router.close(router.topRouteId());
      }
    }
    QTRY_COMPARE(exited, exits);
    // A stopped run is not stopped twice.
    QCOMPARE(script.steps, stops);
    QVERIFY(!home->accelerationOn() || answer == "cancel");
  }
};

int main(int argc, char *argv[]) {
  // The tray's menu is a widget.
  QApplication application(argc, argv);
  WindowShellTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "WindowShellTest.moc"
