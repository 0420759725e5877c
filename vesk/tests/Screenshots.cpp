// Saves a PNG of each screen of the window, on scripted services:
//   velkor_screenshots <directory>
// Meant for a display with OpenGL (Xvfb), where the blurs are drawn.
#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>

#include "RecordingLog.h"
#include "ScreenBench.h"
#include "WaitFor.h"
#include "page/home/HomeController.h"
#include "page/shell/PageRouter.h"
#include "startup/ServiceRegistry.h"

namespace {

class Shooter {
 public:
  Shooter(ScreenBench &bench, QQuickWindow &window, QDir directory)
      : bench_(bench), window_(window), directory_(std::move(directory)) {}

  // Waits until `objectName` is shown and animations have moved on, then
  // saves the window.
  bool shoot(const QString &name, const QString &objectName) {
    if (!waitFor(objectName)) return false;
    QTest::qWait(900);
    const QString path = directory_.filePath(name + QStringLiteral(".png"));
    if (!window_.grabWindow().save(path)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
  }

  // Clicks `objectName` once it is shown, then lets the screen settle.
  bool click(const QString &objectName) {
    if (!waitFor(objectName)) return false;
    bench_.click(bench_.item(objectName));
    QTest::qWait(500);
    return true;
  }

 private:
  bool waitFor(const QString &objectName) {
    if (QTest::qWaitFor([&] { return bench_.item(objectName) != nullptr; }, 5000)) return true;
    std::fprintf(stderr, "%s is not shown\n", qPrintable(objectName));
    return false;
  }

  ScreenBench &bench_;
  QQuickWindow &window_;
  QDir directory_;
};

}  // namespace

int main(int argc, char *argv[]) {
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: velkor_screenshots <directory>\n");
    return 2;
  }
  QDir directory(QString::fromLocal8Bit(argv[1]));
  if (!directory.mkpath(QStringLiteral("."))) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    return 1;
  }
  RecordingLog::install();
  QTemporaryDir project;
  ScreenBench bench(project.path());
  test::waitFor(ServiceRegistry::instance().get<ConfigUseCase>()->getVeskConfig());
  QQuickWindow *window = bench.load();
  if (!window || !QTest::qWaitForWindowExposed(window)) return 1;
  Shooter shooter(bench, *window, directory);
  PageRouter &router = bench.router();
  bool shot = shooter.shoot(QStringLiteral("01-home"), QStringLiteral("accelerationButton"));

  shot &= shooter.click(QStringLiteral("patternLabel"));
  shot &= shooter.shoot(QStringLiteral("02-home-mode-menu"), QStringLiteral("pattern_1"));
  router.popToFirst();

  shot &= shooter.click(QStringLiteral("tab_1"));
  shot &= shooter.shoot(QStringLiteral("03-plugins"), QStringLiteral("scriptGrid"));
  shot &= shooter.click(QStringLiteral("tab_0"));

  bench.pacRun().hold();
  shot &= shooter.click(QStringLiteral("accelerationButton"));
  shot &= shooter.shoot(QStringLiteral("04-home-starting"), QStringLiteral("animatedHalo"));
  bench.pacRun().release();
  QTest::qWaitFor([&] { return bench.item(QStringLiteral("trafficCard")) != nullptr; }, 5000);
  for (const qint64 bytes : {120, 2600, 800, 15400, 5300, 640, 33000, 9100, 4200}) {
    ScreenBench::postResponse(bytes);
    QTest::qWait(120);
  }
  shot &= shooter.shoot(QStringLiteral("05-accelerated"), QStringLiteral("trafficChart"));

  shot &= shooter.click(QStringLiteral("stopButton"));
  shot &= shooter.shoot(QStringLiteral("06-stop-dialog"), QStringLiteral("confirmButton"));
  shot &= shooter.click(QStringLiteral("confirmButton"));
  QTest::qWaitFor([&] { return router.depth() == 1; }, 5000);

  bench.home().selectPattern(int(ProxyPattern::hosts));
  router.openOverlay(QStringLiteral("NotificationView"));
  shot &= shooter.shoot(QStringLiteral("07-check-panel"), QStringLiteral("checkRow_1_button"));
  router.popToFirst();
  bench.home().selectPattern(int(ProxyPattern::pac));

  router.openOverlay(QStringLiteral("KillView"),
                     {{QStringLiteral("processName"), QStringLiteral("nginx")},
                      {QStringLiteral("port"), QStringLiteral("443")}},
                     0.3);
  shot &= shooter.shoot(QStringLiteral("08-port-holder-dialog"), QStringLiteral("killText"));
  router.popToFirst();
  return shot ? 0 : 1;
}
