// The accelerated screen's figures: byte texts, the chart's scale and
// curve, the running time, and the traffic learnt from engine events.
#include <QtTest>

#include "RecordingLog.h"
#include "WaitFor.h"
#include "engine/GlobalStream.h"
#include "model/VeskConfig.h"
#include "page/accelerated/AcceleratedController.h"
#include "page/accelerated/ByteFormat.h"
#include "page/accelerated/ChartScale.h"
#include "page/accelerated/ChartStyle.h"

namespace {

QList<QPointF> pointsOf(const QList<double> &values) {
  QList<QPointF> points;
  for (qsizetype x = 0; x < values.size(); ++x) points.append(QPointF(double(x), values.at(x)));
  return points;
}

QCoro::Task<VeskConfig> configWith(QList<Script> scripts) {
  VeskConfig config;
  config.scripts = scripts;
  co_return config;
}

}  // namespace

class AcceleratedTest : public QObject {
  Q_OBJECT

  std::shared_ptr<RecordingLog> log_;

  AcceleratedController::Dependencies dependencies(QList<Script> scripts = {},
                                                   bool scriptsEnabled = true) {
    AcceleratedController::Dependencies dependencies;
    dependencies.events = &GlobalStream::instance();
    dependencies.pattern = ProxyPattern::system;
    dependencies.proxyPort = "41234";
    dependencies.scriptsEnabled = scriptsEnabled;
    dependencies.loadConfig = [scripts] { return configWith(scripts); };
    return dependencies;
  }

  static void post(int kind, const QString &message) {
    emit GlobalStream::instance().eventReceived(EventEntry{kind, message});
  }

 private slots:
  void initTestCase() { log_ = RecordingLog::install(); }

  void formatBytes_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << qint64(0) << "0 B";
    QTest::newRow("just under a KB") << qint64(1023) << "1023 B";
    QTest::newRow("a KB") << qint64(1024) << "1 KB";
    QTest::newRow("a half rounds up") << qint64(1536) << "2 KB";
    QTest::newRow("just under a MB") << qint64(1048575) << "1024 KB";
    QTest::newRow("a MB") << qint64(1048576) << "1.00 MB";
    QTest::newRow("MB with decimals") << qint64(1572864) << "1.50 MB";
    QTest::newRow("a GB") << (qint64(1) << 30) << "1.00 GB";
    QTest::newRow("a PB") << (qint64(1) << 50) << "1.00 PB";
    QTest::newRow("PB is the largest") << (qint64(1) << 60) << "1024.00 PB";
  }
  void formatBytes() {
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(::formatBytes(bytes), text);
  }

  void theScaleHasFourIntervalsOfWholeHundreds_data() {
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<double>("interval");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("the first points")
        << QList<double>(21, 10) << 100.0 << QStringList{"0 B", "100 B", "200 B", "300 B", "400 B"};
    QTest::newRow("largest 250") << QList<double>{10, 250, 3} << 100.0
                                 << QStringList{"0 B", "100 B", "200 B", "300 B", "400 B"};
    QTest::newRow("largest 1000") << QList<double>{1000, 0} << 300.0
                                  << QStringList{"0 B", "300 B", "600 B", "900 B", "1 KB"};
    QTest::newRow("all zero keeps 100")
        << QList<double>(21, 0) << 100.0 << QStringList{"0 B", "100 B", "200 B", "300 B", "400 B"};
    QTest::newRow("large") << QList<double>{5'000'000} << 1'250'000.0
                           << QStringList{"0 B", "1.19 MB", "2.38 MB", "3.58 MB", "4.77 MB"};
  }
  void theScaleHasFourIntervalsOfWholeHundreds() {
    QFETCH(QList<double>, values);
    QFETCH(double, interval);
    QFETCH(QStringList, labels);
    QCOMPARE(ChartScale::intervalY(pointsOf(values)), interval);
    QStringList shown;
    for (int y = 0; y <= 4; ++y) shown.append(::formatBytes(qint64(y * interval)));
    QCOMPARE(shown, labels);
  }

  void theCurvePassesThroughThePointsAndNeverDipsBelowThem() {
    const QList<QPointF> points = pointsOf({0, 4, 0, 0, 2, 2, 3});
    const QList<QPointF> curve = ChartStyle::smoothed(points, 6);
    QCOMPARE(curve.size(), (points.size() - 1) * 6 + 1);
    for (qsizetype i = 0; i < points.size(); ++i) QCOMPARE(curve.at(i * 6), points.at(i));
    for (const QPointF &point : curve) {
      QVERIFY2(point.y() >= 0 && point.y() <= 4, qPrintable(QString::number(point.y())));
    }
    // A flat stretch stays flat.
    for (int i = 12; i <= 18; ++i) QCOMPARE(curve.at(i).y(), 0.0);
  }

  void theRunningTimeIsATimeOfDay_data() {
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("start") << qint64(0) << "00:00:00";
    QTest::newRow("a minute and a second") << qint64(61'000) << "00:01:01";
    QTest::newRow("a day less a second") << qint64(86'399'000) << "23:59:59";
    QTest::newRow("a day") << qint64(86'400'000) << "00:00:00";
    QTest::newRow("a day and an hour") << qint64(90'000'000) << "01:00:00";
  }
  void theRunningTimeIsATimeOfDay() {
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(AcceleratedController::formatElapsed(ms), text);
  }

  void responseSizesMoveTheFiguresAndTheChart() {
    AcceleratedController controller(dependencies());
    QCOMPARE(controller.totalText(), QStringLiteral("--"));
    QCOMPARE(controller.lastText(), QStringLiteral("--"));
    QCOMPARE(controller.linePoints(), pointsOf(QList<double>(21, 10)));
    QCOMPARE(controller.modeText(), QStringLiteral("系统代理模式"));
    QCOMPARE(controller.proxyPort(), QStringLiteral("41234"));

    QSignalSpy changed(&controller, &AcceleratedController::trafficChanged);
    post(3, "Response bytes:1536");
    post(1, "Response bytes:999");
    post(3, "Response bytes: not a number");
    post(3, " Response bytes:0 ");
    post(3, "Response bytes:250");
    QCOMPARE(changed.count(), 3);
    QCOMPARE(controller.totalBytes(), qint64(1786));
    QCOMPARE(controller.lastBytes(), qint64(250));
    QCOMPARE(controller.totalText(), QStringLiteral("2 KB"));
    QCOMPARE(controller.lastText(), QStringLiteral("250 B"));
    QList<double> expected(18, 10);
    expected << 1536 << 0 << 250;
    QCOMPARE(controller.linePoints(), pointsOf(expected));
    QCOMPARE(controller.axisLabels(), (QStringList{"0 B", "400 B", "800 B", "1 KB", "2 KB"}));
    QCOMPARE(controller.chartPoints().last().toPointF(), QPointF(20, 250.0 / 400));

    controller.stopPing();
    post(3, "Response bytes:5");
    QCOMPARE(controller.totalBytes(), qint64(1786));
  }

  void theScriptsPanelListsTheActiveScripts_data() {
    QTest::addColumn<bool>("scriptsEnabled");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("plugins on") << true << QStringList{"on", "unsaid"};
    QTest::newRow("plugins off") << false << QStringList();
  }
  void theScriptsPanelListsTheActiveScripts() {
    QFETCH(bool, scriptsEnabled);
    QFETCH(QStringList, names);
    const QList<Script> scripts{{"/s/on.js", "on", "", true},
                                {"/s/off.js", "off", "", false},
                                {"/s/unsaid.js", "unsaid", "", std::nullopt}};
    AcceleratedController controller(dependencies(scripts, scriptsEnabled));
    if (scriptsEnabled) QTRY_COMPARE(controller.scriptNames(), names);
    QCOMPARE(controller.scriptNames(), names);
    QCOMPARE(controller.scriptsEnabled(), scriptsEnabled);
  }

  void theRunningTimeCountsSeconds() {
    AcceleratedController controller(dependencies());
    QCOMPARE(controller.elapsedText(), QStringLiteral("00:00:00"));
    QSignalSpy ticks(&controller, &AcceleratedController::elapsedChanged);
    QVERIFY(ticks.wait(3000));
    QCOMPARE(controller.elapsedMs(), qint64(1000));
    QCOMPARE(controller.elapsedText(), QStringLiteral("00:00:01"));
  }
};

QTEST_MAIN(AcceleratedTest)
#include "AcceleratedTest.moc"
