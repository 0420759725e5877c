// The star field's motion: the distance each star travels per clock step,
// its rebirth far away once it passes the viewer, and its return near once
// it passes the far limit.
#include <QtTest>

#include "page/decoration/StarsView.h"

class DecorationsTest : public QObject {
  Q_OBJECT

 private slots:
  void aFieldHas500StarsInItsBounds() {
    StarsView view;
    QCOMPARE(int(view.stars().size()), StarsView::kStarCount);
    for (const StarsView::Star &star : view.stars()) {
      QVERIFY(star.x > -100 && star.x <= 100);
      QVERIFY(star.y > -100 && star.y <= 100);
      QVERIFY(star.z >= 0 && star.z < StarsView::kFarDepth);
      QVERIFY(star.size >= 0.5 && star.size < 4);
    }
  }

  void theClockMovesTheStarsBySpeedPerFrame_data() {
    QTest::addColumn<double>("speed");
    QTest::addColumn<QList<double>>("clock");
    QTest::addColumn<double>("frames");
    // A first reading only sets the clock.
    QTest::newRow("first reading") << 20.0 << QList<double>{500} << 0.0;
    QTest::newRow("two 60 Hz frames") << 20.0 << QList<double>{0, 1000.0 / 30} << 2.0;
    QTest::newRow("at rest, a second") << -0.1 << QList<double>{0, 1000} << 60.0;
    QTest::newRow("a restarted clock") << 20.0 << QList<double>{1000, 0} << 0.0;
  }
  void theClockMovesTheStarsBySpeedPerFrame() {
    QFETCH(double, speed);
    QFETCH(QList<double>, clock);
    QFETCH(double, frames);
    StarsView view;
    view.setSpeed(speed);
    const std::vector<StarsView::Star> before = view.stars();
    for (const double ms : clock) view.setClockMs(ms);
    for (size_t i = 0; i < before.size(); ++i) {
      const double expected = before[i].z - speed * frames;
      // Only stars that stayed within the depth range keep their place.
      if (expected < 1 || expected > StarsView::kFarDepth) continue;
      QVERIFY(qFuzzyCompare(view.stars()[i].z + 1, expected + 1));
      QCOMPARE(view.stars()[i].x, before[i].x);
    }
  }

  void starsThatPassTheLimitsComeBack() {
    StarsView view;
    // Far enough towards the viewer for every star to pass it once.
    view.setSpeed(20);
    view.advance(StarsView::kFarDepth / 20);
    for (const StarsView::Star &star : view.stars()) {
      QVERIFY2(star.z >= 1 && star.z <= StarsView::kFarDepth, qPrintable(QString::number(star.z)));
    }
    // Receding: a star beyond the far limit returns at depth 1.
    view.setSpeed(-StarsView::kFarDepth);
    view.advance(1);
    for (const StarsView::Star &star : view.stars()) QCOMPARE(star.z, 1.0);
  }
};

QTEST_MAIN(DecorationsTest)
#include "DecorationsTest.moc"
