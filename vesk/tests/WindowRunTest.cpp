// The real window, offscreen, through a real PAC-mode run: the start button
// leads to the accelerated screen, a request through the run moves the
// traffic card and the chart, and the stop dialog returns to the home
// screen with the desktop's proxy setting as it was. The engine, the use
// cases and the registry are the application's; the upstream is local with
// a test CA, the hosts file a temporary file, the desktop settings a private
// store.
#include <QApplication>
#include <QRegularExpression>
#include <QtTest>

#include "TestFiles.h"
#include "TestHttpsServer.h"
#include "WaitFor.h"
#include "WindowItems.h"
#include "cli/CommandStart.h"
#include "page/home/HomeController.h"
#include "page/shell/PageRouter.h"
#include "page/shell/VESKApp.h"
#include "startup/ServiceRegistry.h"
#include "usecase/ProxyServerUsecase.h"

namespace {

const QByteArray kUserHosts = "127.0.0.1 localhost\n";
const QString kProxySchema = QStringLiteral("org.gnome.system.proxy");

}  // namespace

class WindowRunTest : public QObject {
  Q_OBJECT

  TestHttpsServer upstream_;
  QTemporaryDir home_;
  std::shared_ptr<VESKApp> app_;
  QQuickWindow *window_ = nullptr;

  QString path(const QString &name) const { return home_.filePath(name); }
  QString textOf(const QString &objectName) const { return test::textOf(window_, objectName); }
  QQuickItem *item(const QString &objectName) const {
    return test::visibleItem(window_, objectName);
  }

  // Runs a program to its end; the upstream and the engine's events are
  // served on this thread meanwhile.
  static std::pair<int, QByteArray> runProgram(const QString &program,
                                               const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 60'000)) {
      process.kill();
      process.waitForFinished();
      return {-1, program.toUtf8() + " did not finish"};
    }
    return {process.exitCode(), process.readAllStandardOutput() + process.readAllStandardError()};
  }

  static QString proxySetting(const QString &key) {
    const auto [code, value] = runProgram("gsettings", {"get", kProxySchema, key});
    return code == 0 ? QString::fromUtf8(value).trimmed() : QStringLiteral("(unreadable)");
  }

  std::pair<int, QByteArray> curl(const QStringList &arguments) {
    return runProgram("curl",
                      QStringList{"--silent", "--show-error", "--max-time", "30"} + arguments);
  }

 private slots:
  void initTestCase() {
    upstream_.answer("/hello", {"hello through velkor", "text/plain"});
    qputenv("HOME", home_.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", path("config").toUtf8());
    qputenv("VELKOR_PROJECT_DIR", path("project").toUtf8());
    qputenv("VELKOR_HOSTS_FILE", path("hosts").toUtf8());
    qputenv("VELKOR_DYNAMIC_PORTS", "1");
    qputenv("GSETTINGS_BACKEND", "keyfile");
    qputenv("SSL_CERT_FILE", upstream_.rootCertificatePath().toUtf8());
    qunsetenv("VELKOR_CONFIG_SERVER");
    qunsetenv("VELKOR_VENDOR_API");
    test::writeAll(path("hosts"), kUserHosts);
    QVERIFY(QDir().mkpath(path("project")));
    test::writeAll(path("project/user_config.yaml"),
                   QStringLiteral("proxies:\n  - host: steam.test\n    forward: %1/\n")
                       .arg(upstream_.baseUrl().toString())
                       .toUtf8());
    // The user's own setting, which the run must give back.
    QCOMPARE(runProgram("gsettings", {"set", kProxySchema, "mode", "manual"}).first, 0);

    const Settings settings = CommandStart::loadSettings();
    app_ = std::make_shared<VESKApp>(VESKApp::Options{settings, OsKind::linux, "1.0.0"});
    test::waitFor(CommandStart::launch(app_, false));
    window_ = app_->window();
    QVERIFY(window_);
    QVERIFY(QTest::qWaitForWindowExposed(window_));
  }

  void cleanupTestCase() {
    ServiceRegistry &registry = ServiceRegistry::instance();
    if (registry.isRegistered<HomeController>() &&
        registry.get<HomeController>()->accelerationOn()) {
      test::waitFor(registry.get<HomeController>()->trigger());
    }
    app_.reset();
    registry.reset();
  }

  void aPacRunFromTheStartButtonToTheStopDialog() {
    ServiceRegistry &registry = ServiceRegistry::instance();
    HomeController &home = *registry.get<HomeController>();
    QCOMPARE(textOf("patternLabel"), QStringLiteral("PAC代理模式"));
    test::click(item("switch_skipCertificateCheck"));
    QVERIFY(home.skipCertificateCheck());

    test::click(item("accelerationButton"));
    QTRY_VERIFY_WITH_TIMEOUT(home.accelerationOn(), 60'000);
    QTRY_VERIFY(item("trafficCard"));
    QCOMPARE(textOf("modeLabel"), QStringLiteral("PAC代理模式"));
    const QString port = registry.get<ProxyServerUsecase>()->proxyPort();
    QVERIFY(!port.isEmpty());
    QCOMPARE(textOf("portLine"), QStringLiteral("端口号：") + port);
    const QString pac = QStringLiteral("http://127.0.0.1:%1/pac").arg(port);
    QCOMPARE(proxySetting("mode"), QStringLiteral("'auto'"));
    QCOMPARE(proxySetting("autoconfig-url"), QLatin1Char('\'') + pac + QLatin1Char('\''));

    // As a browser does: the PAC names the intercepting proxy for the
    // proxied host, and the request goes through it.
    const auto [pacCode, pacText] = curl({pac});
    QCOMPARE(pacCode, 0);
    const auto proxy =
        QRegularExpression("PROXY (127\\.0\\.0\\.1:\\d+)").match(QString::fromUtf8(pacText));
    QVERIFY2(proxy.hasMatch(), pacText.constData());
    const auto [code, body] =
        curl({"--proxy", "http://" + proxy.captured(1), "--cacert",
              path("project/certificates/root_crt.crt"), "https://steam.test/hello"});
    QVERIFY2(code == 0 && body == "hello through velkor", body.constData());

    QTRY_COMPARE(textOf("lastText"), QStringLiteral("20 B"));
    QCOMPARE(textOf("totalText"), QStringLiteral("总流量:20 B"));
    const QVariantList points = item("trafficChart")->property("points").toList();
    QCOMPARE(points.size(), 21);
    // 20 bytes on a scale of 100 bytes per interval.
    QCOMPARE(points.last().toPointF(), QPointF(20, 0.2));

    test::click(item("stopButton"));
    QTRY_VERIFY(item("confirmButton"));
    test::click(item("confirmButton"));
    QTRY_VERIFY_WITH_TIMEOUT(!home.accelerationOn(), 30'000);
    QTRY_COMPARE(registry.get<PageRouter>()->pages(), QStringList{"HomePage"});
    QCOMPARE(proxySetting("mode"), QStringLiteral("'manual'"));
    QCOMPARE(test::readAll(path("hosts")), kUserHosts);
    QVERIFY(!QFile::exists(path("project/run_state.json")));
  }
};

int main(int argc, char *argv[]) {
  // Qt Charts draws with widgets.
  QApplication application(argc, argv);
  WindowRunTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "WindowRunTest.moc"
