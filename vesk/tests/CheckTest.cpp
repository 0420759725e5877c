// The environment check panel and the menu's certificate entry: the rows
// each state shows, the repairs, and what the user is told.
#include <qcoro/qcorotimer.h>

#include <QtTest>

#include "Answer.h"
#include "RecordingApp.h"
#include "RecordingLog.h"
#include "WaitFor.h"
#include "model/VeskConfig.h"
#include "page/check/CheckController.h"
#include "page/menu/MenuController.h"
#include "startup/EntryPoint.h"
#include "startup/ServiceRegistry.h"

namespace {

QCoro::Task<bool> fail(QString error) {
  throw std::runtime_error(error.toStdString());
  co_return false;
}

QCoro::Task<VeskConfig> twoProxies() {
  VeskConfig config;
  config.proxies = QList<Proxy>{{"steamcommunity.com", "https://a.test/"},
                                {"store.steampowered.com", "https://b.test/"}};
  co_return config;
}

// What the panel's services answer, and what they were asked.
struct Machine {
  bool hostsWritable = true;
  bool portFree = true;
  bool trusted = true;
  QString verifyError;
  bool trustWorks = true;
  bool opens = true;
  QList<QStringList> hostsWrites;
  QList<QUrl> opened;
  int trustInstalls = 0;

  CheckController::Services services(OsKind os) {
    CheckController::Services services;
    services.os = os;
    services.website = "https://velkor.example";
    services.checkHosts = [this] { return test::answer(hostsWritable); };
    services.modifyHosts = [this](QStringList lines) {
      hostsWrites.append(lines);
      hostsWritable = true;
      return test::answer(true);
    };
    services.isPortAvailable = [this] { return test::answer(portFree); };
    services.verifyCertificate = [this] {
      return verifyError.isEmpty() ? test::answer(trusted) : fail(verifyError);
    };
    services.ensureCertificateTrust = [this] {
      ++trustInstalls;
      if (trustWorks) trusted = true;
      return test::answer(trustWorks);
    };
    services.loadConfig = twoProxies;
    services.openUrl = [this](const QUrl &url) {
      opened.append(url);
      return opens;
    };
    services.sleep = [](int) -> QCoro::Task<> { co_return; };
    return services;
  }
};

QStringList titles(const CheckController &controller) {
  QStringList titles;
  for (const QVariant &row : controller.rows()) {
    const QVariantMap map = row.toMap();
    QString line = map.value("title").toString();
    if (map.value("succeeded").toBool()) line += " 成功";
    if (map.contains("actionText")) line += " [" + map.value("actionText").toString() + "]";
    titles.append(line);
  }
  return titles;
}

}  // namespace

class CheckTest : public QObject {
  Q_OBJECT

  std::shared_ptr<RecordingApp> app_;
  std::shared_ptr<RecordingLog> log_;

 private slots:
  void initTestCase() {
    app_ = std::make_shared<RecordingApp>();
    ServiceRegistry::instance().registerFactory<EntryPoint>([this] { return app_; });
    log_ = RecordingLog::install();
  }
  void init() { app_->toasts.clear(); }

  void theRowsOfEachState_data() {
    QTest::addColumn<int>("pattern");
    QTest::addColumn<bool>("hostsWritable");
    QTest::addColumn<bool>("portFree");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("hosts mode, all well")
        << int(ProxyPattern::hosts) << true << true << true
        << QStringList{"hosts检测 成功", "端口检测 成功", "证书检测 成功"};
    QTest::newRow("hosts mode, all wrong")
        << int(ProxyPattern::hosts) << false << false << false
        << QStringList{"hosts修改失败 [尝试修复]", "端口检测失败 [查看异常原因]",
                       "证书添加失败 [尝试修复]"};
    QTest::newRow("PAC mode: the certificate only")
        << int(ProxyPattern::pac) << false << false << true << QStringList{"证书检测 成功"};
    QTest::newRow("system proxy mode") << int(ProxyPattern::system) << true << true << false
                                       << QStringList{"证书添加失败 [尝试修复]"};
  }
  void theRowsOfEachState() {
    QFETCH(int, pattern);
    QFETCH(bool, hostsWritable);
    QFETCH(bool, portFree);
    QFETCH(bool, trusted);
    QFETCH(QStringList, rows);
    Machine machine;
    machine.hostsWritable = hostsWritable;
    machine.portFree = portFree;
    machine.trusted = trusted;
    CheckController controller(machine.services(OsKind::linux), ProxyPattern(pattern));
    QCOMPARE(titles(controller), rows);
  }

  void rowsBeingExamined() {
    Machine machine;
    CheckController::Services services = machine.services(OsKind::linux);
    services.sleep = [](int) -> QCoro::Task<> {
      QTimer timer;
      timer.setSingleShot(true);
      timer.start(5);
      co_await timer;
    };
    CheckController controller(services, ProxyPattern::hosts);
    QCOMPARE(titles(controller),
             (QStringList{"正在检测Hostes...", "正在检测端口占用…", "正在检测证书安装..."}));
    QTRY_COMPARE(titles(controller).last(), QStringLiteral("证书检测 成功"));
  }

  void aVerificationErrorKeepsTheRowAndIsLogged() {
    Machine machine;
    machine.verifyError = "the trust store cannot be read";
    CheckController controller(machine.services(OsKind::linux), ProxyPattern::pac);
    QCOMPARE(toString(controller.certificateState()), toString(FixState::none));
    QVERIFY(log_->has("the trust store cannot be read"));
  }

  void repairingTheCertificate_data() {
    QTest::addColumn<int>("os");
    QTest::addColumn<bool>("trustWorks");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("toasts");
    QTest::newRow("trusted at once")
        << int(OsKind::macos) << true << QStringList{"证书检测 成功"} << QStringList();
    QTest::newRow("macOS waits for the password")
        << int(OsKind::macos) << false << QStringList{"请在终端输入密码 [我已输入]"}
        << QStringList{"请在终端中输入密码，安装证书！"};
    QTest::newRow("Windows failed")
        << int(OsKind::windows) << false << QStringList{"请在终端输入密码 [我已输入]"}
        << QStringList{"证书安装失败"};
  }
  void repairingTheCertificate() {
    QFETCH(int, os);
    QFETCH(bool, trustWorks);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, toasts);
    Machine machine;
    machine.trusted = false;
    machine.trustWorks = trustWorks;
    CheckController controller(machine.services(OsKind(os)), ProxyPattern::pac);
    QCOMPARE(titles(controller), QStringList{"证书添加失败 [尝试修复]"});
    controller.runAction("tryFixCertificate");
    QCOMPARE(machine.trustInstalls, 1);
    QCOMPARE(titles(controller), rows);
    QCOMPARE(app_->toasts, toasts);
  }

  void repairingTheHostsFileWritesTheProxiesAndChecksAgain() {
    Machine machine;
    machine.hostsWritable = false;
    CheckController controller(machine.services(OsKind::linux), ProxyPattern::hosts);
    QCOMPARE(titles(controller).first(), QStringLiteral("hosts修改失败 [尝试修复]"));
    controller.runAction("tryFixHosts");
    QCOMPARE(
        machine.hostsWrites,
        (QList<QStringList>{{"127.0.0.1 steamcommunity.com", "127.0.0.1 store.steampowered.com"}}));
    QCOMPARE(titles(controller).first(), QStringLiteral("hosts检测 成功"));
  }

  void theHelpPageIsOnTheWebsite_data() {
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("error");
    QTest::newRow("opened") << true << QString();
    QTest::newRow("opener failed") << false << "Could not launch https://velkor.example";
  }
  void theHelpPageIsOnTheWebsite() {
    QFETCH(bool, opens);
    QFETCH(QString, error);
    Machine machine;
    machine.opens = opens;
    CheckController controller(machine.services(OsKind::linux), ProxyPattern::hosts);
    QString failure;
    try {
      test::waitFor(controller.toHelp());
    } catch (const std::exception &thrown) {
      failure = thrown.what();
    }
    QCOMPARE(machine.opened, QList<QUrl>{QUrl("https://velkor.example/help")});
    QCOMPARE(failure, error);
  }

  void theMenusCertificateEntrySaysHowItWent_data() {
    QTest::addColumn<int>("os");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<QString>("toast");
    QTest::newRow("installed") << int(OsKind::linux) << true << "证书安装成功";
    QTest::newRow("Windows failed") << int(OsKind::windows) << false << "证书安装失败";
    QTest::newRow("password needed")
        << int(OsKind::linux) << false << "请在终端中输入密码，安装证书！";
  }
  void theMenusCertificateEntrySaysHowItWent() {
    QFETCH(int, os);
    QFETCH(bool, trusted);
    QFETCH(QString, toast);
    MenuController::Services services;
    services.os = OsKind(os);
    services.ensureCertificateTrust = [trusted] { return test::answer(trusted); };
    MenuController menu(services);
    test::waitFor(menu.installCertificate());
    QCOMPARE(app_->toasts, QStringList{toast});
  }

  void theMenusTrustEntriesNameTheStoresThatDidNotChange() {
    MenuController::Services services;
    services.trustInEveryStore = []() -> QCoro::Task<QList<TrustStoreOutcome>> {
      co_return QList<TrustStoreOutcome>{{"system store", false, "refused"},
                                         {"Firefox profile a", true, "root trusted"}};
    };
    services.removeFromEveryStore = []() -> QCoro::Task<QList<TrustStoreOutcome>> {
      co_return QList<TrustStoreOutcome>{{"system store", true, "root removed"}};
    };
    MenuController menu(services);
    test::waitFor(menu.trustEverywhere());
    test::waitFor(menu.untrustEverywhere());
    QCOMPARE(app_->toasts, (QStringList{"以下位置未能更改: system store", "证书已从所有位置移除"}));
  }

  void theWebsiteEntryNamesTheAddressItCouldNotOpen() {
    MenuController::Services services;
    services.website = "https://velkor.example";
    QList<QUrl> opened;
    services.openUrl = [&opened](const QUrl &url) {
      opened.append(url);
      return false;
    };
    MenuController menu(services);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::waitFor(menu.openWebsite()));
    QCOMPARE(opened, QList<QUrl>{QUrl("https://velkor.example")});
  }
};

QTEST_MAIN(CheckTest)
#include "CheckTest.moc"
