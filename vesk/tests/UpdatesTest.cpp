// The usage events as the vendor API receives them, the preferences that
// keep the install reports to once, and the macOS update set-up.
#include <QtTest>

#include "TestHttpsServer.h"
#include "WaitFor.h"
#include "page/home/IUpdateDriver.h"
#include "page/home/UpgradeManager.h"
#include "utils/SpUtil.h"
#include "utils/StatisticsUtil.h"

namespace {

class RecordingDriver : public IUpdateDriver {
 public:
  void setFeedURL(const QUrl &feed) override { calls.append("feed " + feed.toString()); }
  void checkForUpdatesInBackground() override { calls.append("check"); }
  QStringList calls;
};

}  // namespace

class UpdatesTest : public QObject {
  Q_OBJECT

  TestHttpsServer vendor_;
  std::shared_ptr<QNetworkAccessManager> network_ = std::make_shared<QNetworkAccessManager>();

  StatisticsUtil statistics(const QString &version, OsKind os, QUrl api = QUrl()) {
    return StatisticsUtil(StatisticsUtil::httpSender(network_),
                          api.isEmpty() ? vendor_.baseUrl() : api, version, os,
                          SpUtil::getInstance());
  }

 private slots:
  void initTestCase() {
    vendor_.trustInThisProcess();
    vendor_.answerEverythingElse({"ok", "text/plain", 200});
  }
  void init() {
    SpUtil::getInstance().putString("installed", "");
    SpUtil::getInstance().putString("version", "");
  }

  void everyEventIsOneGetOnTheVendorApi() {
    StatisticsUtil events = statistics("1.0.0", OsKind::linux);
    events.clickStart();
    events.startError();
    events.serverError();
    events.verifyError();
    events.unknownError();
    events.installedVersion();
    events.installedQuantity();
    for (const char *path :
         {"/stat/click_start", "/stat/start_error", "/stat/server_error", "/stat/verify_error",
          "/stat/unknown_error", "/stat/installed_version?version=1.0.0&system=SteamDeck",
          "/stat/installed_quantity?system=SteamDeck"}) {
      QTRY_COMPARE_WITH_TIMEOUT(vendor_.requestsFor(path), 1, 10000);
    }
  }

  void theInstallationIsReportedOnceAndEachNewVersionOnce() {
    // Each launch a new instance; a report that fails on the way is not
    // sent again, because the preference is written first.
    QStringList sent;
    const auto launch = [&sent](const QString &version) {
      StatisticsUtil events(
          [&sent](const QUrl &url) { sent.append(url.path() + "?" + url.query()); },
          QUrl("https://stats.test/api/"), version, OsKind::windows, SpUtil::getInstance());
      events.installedVersion();
      events.installedQuantity();
    };
    launch("1.0.0");
    QCOMPARE(SpUtil::getInstance().getString("installed"), QStringLiteral("1"));
    QCOMPARE(SpUtil::getInstance().getString("version"), QStringLiteral("1.0.0"));
    launch("1.0.0");
    launch("1.1.0");
    QCOMPARE(sent, (QStringList{"/api/stat/installed_version?version=1.0.0&system=Windows",
                                "/api/stat/installed_quantity?system=Windows",
                                "/api/stat/installed_version?version=1.1.0&system=Windows"}));
  }

  void withoutAVendorApiNothingIsSent() {
    QList<QUrl> sent;
    StatisticsUtil events([&sent](const QUrl &url) { sent.append(url); }, QUrl(), "1.0.0",
                          OsKind::macos, SpUtil::getInstance());
    events.clickStart();
    events.installedQuantity();
    events.installedVersion();
    QCOMPARE(sent, QList<QUrl>());
    // The preferences are written all the same.
    QCOMPARE(SpUtil::getInstance().getString("installed"), QStringLiteral("1"));
  }

  void theSystemNames_data() {
    QTest::addColumn<int>("os");
    QTest::addColumn<QString>("name");
    QTest::newRow("Windows") << int(OsKind::windows) << "Windows";
    QTest::newRow("macOS") << int(OsKind::macos) << "MacOS";
    QTest::newRow("Linux") << int(OsKind::linux) << "SteamDeck";
    QTest::newRow("other") << int(OsKind::other) << "SteamDeck";
  }
  void theSystemNames() {
    QFETCH(int, os);
    QFETCH(QString, name);
    QCOMPARE(StatisticsUtil::systemName(OsKind(os)), name);
  }

  void onlyMacOSHandsTheFeedToTheUpdateFramework_data() {
    QTest::addColumn<int>("os");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("macOS") << int(OsKind::macos)
                           << QStringList{"feed https://updates.test/appcast.xml", "check"};
    QTest::newRow("Windows") << int(OsKind::windows) << QStringList();
  }
  void onlyMacOSHandsTheFeedToTheUpdateFramework() {
    QFETCH(int, os);
    QFETCH(QStringList, calls);
    auto driver = std::make_shared<RecordingDriver>();
    UpgradeManager manager(OsKind(os), QUrl("https://updates.test/appcast.xml"), driver);
    test::waitFor(manager.start());
    QCOMPARE(driver->calls, calls);
    // Without the framework nothing happens.
    UpgradeManager absent(OsKind::macos, QUrl("https://updates.test/appcast.xml"), nullptr);
    test::waitFor(absent.start());
  }
};

QTEST_MAIN(UpdatesTest)
#include "UpdatesTest.moc"
