// The window offscreen: every screen loads without a QML warning, and a
// run is started, watched and stopped through the window's own buttons.
#include <QApplication>
#include <QtTest>

#include "RecordingLog.h"
#include "ScreenBench.h"
#include "WaitFor.h"
#include "WindowItems.h"
#include "page/home/HomeController.h"
#include "page/shell/PageRouter.h"
#include "startup/ServiceRegistry.h"

class ScreensTest : public QObject {
  Q_OBJECT

  QTemporaryDir project_;
  std::unique_ptr<ScreenBench> bench_;
  QQuickWindow *window_ = nullptr;

  QString textOf(const QString &objectName) const { return test::textOf(window_, objectName); }

 private slots:
  void initTestCase() {
    QTest::failOnWarning(QRegularExpression(".*"));
    RecordingLog::install();
    bench_ = std::make_unique<ScreenBench>(project_.path());
    test::waitFor(ServiceRegistry::instance().get<ConfigUseCase>()->getVeskConfig());
    window_ = bench_->load();
    QVERIFY(window_);
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    QCOMPARE(window_->size(), QSize(1000, 650));
    QCOMPARE(window_->minimumSize(), QSize(1000, 650));
    QCOMPARE(window_->maximumSize(), QSize(1000, 650));
  }
  void init() { QTest::failOnWarning(QRegularExpression(".*")); }
  void cleanup() { bench_->router().popToFirst(); }
  void cleanupTestCase() { bench_.reset(); }

  void everyScreenLoads_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QVariantMap>("arguments");
    QTest::addColumn<bool>("overlay");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("text");
    QTest::newRow("home") << "" << QVariantMap() << true << "patternLabel"
                          << "PAC代理模式";
    QTest::newRow("mode list") << "SelectProxyPatternMenuView" << QVariantMap() << true
                               << "pattern_1"
                               << "  PAC代理模式(推荐)";
    QTest::newRow("menu") << "MenuView" << QVariantMap() << true << "menuEntry_check"
                          << "一键检测";
    QTest::newRow("check panel") << "NotificationView" << QVariantMap() << true
                                 << "checkRow_0_title"
                                 << "";
    QTest::newRow("port holder") << "KillView"
                                 << QVariantMap{{"processName", "nginx"}, {"port", "443"}} << true
                                 << "killText"
                                 << "检测到 <b>nginx</b> 正在占用端口443，是否尝试结束进程？";
    QTest::newRow("stop dialog") << "StopAcceleratingDialog" << QVariantMap() << true
                                 << "confirmButton"
                                 << "确定";
    QTest::newRow("update") << "UpdateView"
                            << QVariantMap{{"version", "2.0.0"}, {"releaseNotes", "更快"}} << true
                            << "cancelButton"
                            << "取消";
    QTest::newRow("accelerated") << "AcceleratedPage" << QVariantMap() << false << "totalText"
                                 << "总流量:--";
  }
  void everyScreenLoads() {
    QFETCH(QString, page);
    QFETCH(QVariantMap, arguments);
    QFETCH(bool, overlay);
    QFETCH(QString, shown);
    QFETCH(QString, text);
    if (!page.isEmpty()) {
      bench_->router().open(page, arguments,
                            overlay ? PageRouter::Kind::overlay : PageRouter::Kind::page, 0.3);
    }
    QTRY_VERIFY2(bench_->item(shown), qPrintable(shown));
    if (!text.isEmpty()) QCOMPARE(textOf(shown), text);
    // Let every animation, chart and image settle.
    QTest::qWait(300);
  }

  void thePluginsTabShowsTheScripts() {
    QQuickItem *pages = bench_->item("homePages");
    bench_->click(bench_->item("tab_1"));
    QTRY_COMPARE(pages->property("currentIndex").toInt(), 1);
    QTRY_COMPARE(bench_->item("scriptGrid")->property("count").toInt(), 4);
    bench_->click(bench_->item("tab_0"));
    QTRY_COMPARE(pages->property("currentIndex").toInt(), 0);
  }

  void aDragThatStartsOnTheTabsMovesTheWindow() {
    QQuickItem *tab = bench_->item("tab_1");
    const QPoint start = tab->mapToScene(QPointF(tab->width() / 2, tab->height() / 2)).toPoint();
    QTest::mousePress(window_, Qt::LeftButton, {}, start);
    for (int step = 1; step <= 4; ++step) {
      QTest::mouseMove(window_, start + QPoint(12 * step, 4 * step));
    }
    QVERIFY(bench_->item("dragStrip")->property("dragging").toBool());
    QTest::mouseRelease(window_, Qt::LeftButton, {}, start + QPoint(48, 16));
    // A drag is no click: the tab stays as it was.
    QCOMPARE(bench_->item("homePages")->property("currentIndex").toInt(), 0);
  }

  void aRunStartsShowsItsTrafficAndStops() {
    bench_->click(bench_->item("accelerationButton"));
    QTRY_VERIFY(bench_->home().accelerationOn());
    QTRY_VERIFY(bench_->item("trafficCard"));
    QCOMPARE(textOf("modeLabel"), QStringLiteral("PAC代理模式"));
    QCOMPARE(textOf("portLine"), QStringLiteral("端口号：52731"));

    ScreenBench::postResponse(1024);
    ScreenBench::postResponse(2048);
    QTRY_COMPARE(textOf("lastText"), QStringLiteral("2 KB"));
    QCOMPARE(textOf("totalText"), QStringLiteral("总流量:3 KB"));
    QTRY_COMPARE(textOf("axisLabel_4"), QStringLiteral("2 KB"));

    bench_->click(bench_->item("stopButton"));
    QTRY_VERIFY(bench_->item("confirmButton"));
    bench_->click(bench_->item("confirmButton"));
    QTRY_VERIFY(!bench_->home().accelerationOn());
    QTRY_COMPARE(bench_->router().pages(), QStringList{"HomePage"});
    QCOMPARE(bench_->pacRun().steps.mid(3), (QStringList{"environment stop", "servers stop"}));
  }

  void theCheckPanelShowsTheRowsOfHostsMode() {
    bench_->home().selectPattern(int(ProxyPattern::hosts));
    bench_->router().openOverlay("NotificationView");
    // The hosts file cannot be written, port 443 is taken, the root is
    // trusted.
    QTRY_COMPARE(textOf("checkRow_0_title"), QStringLiteral("hosts修改失败"));
    QCOMPARE(textOf("checkRow_0_button"), QStringLiteral("尝试修复"));
    QTRY_COMPARE(textOf("checkRow_1_title"), QStringLiteral("端口检测失败"));
    QCOMPARE(textOf("checkRow_1_button"), QStringLiteral("查看异常原因"));
    QTRY_COMPARE(textOf("checkRow_2_title"), QStringLiteral("证书检测"));
    QVERIFY(!bench_->item("checkRow_2_button"));
    bench_->home().selectPattern(int(ProxyPattern::pac));
  }
};

int main(int argc, char *argv[]) {
  // Qt Charts draws with widgets.
  QApplication application(argc, argv);
  ScreensTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "ScreensTest.moc"
