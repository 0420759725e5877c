// `velkor config` and the program's help, run as a new user would run them:
// the real executable in a fresh project directory.
#include <qcoro/qcoroprocess.h>

#include <QtTest>

#include "JsonText.h"
#include "TestHttpsServer.h"
#include "WaitFor.h"

namespace {

struct Outcome {
  int exitCode = -1;
  QString out;
  QString err;
};

}  // namespace

class ConfigCommandTest : public QObject {
  Q_OBJECT

  TestHttpsServer server_;
  std::unique_ptr<QTemporaryDir> home_;

  QString project() const { return home_->filePath("project"); }

  Outcome velkor(const QStringList &arguments,
                 std::initializer_list<std::pair<QString, QString>> settings = {}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home_->path());
    environment.insert("XDG_CONFIG_HOME", home_->filePath("config"));
    environment.insert("VELKOR_PROJECT_DIR", project());
    environment.insert("SSL_CERT_FILE", server_.rootCertificatePath());
    environment.remove("VELKOR_CONFIG_SERVER");
    for (const auto &[name, value] : settings) environment.insert(name, value);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VELKOR_BINARY), arguments);
    test::waitFor(qCoro(process).waitForFinished(std::chrono::seconds(60)));
    return Outcome{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                   QString::fromUtf8(process.readAllStandardOutput()),
                   QString::fromUtf8(process.readAllStandardError())};
  }

 private slots:
  void init() { home_ = std::make_unique<QTemporaryDir>(); }

  void printsTheBundledConfigurationAndMakesTheFiles() {
    const Outcome outcome = velkor({"config"});
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.err));
    QVERIFY(
        outcome.out.contains("  - host: steamcommunity.com\n    forward: "
                             "https://steamcommunity.com/\n"));
    QVERIFY(outcome.out.contains("  - host: velkor.test\n    forward: http://127.0.0.1/\n"));
    QVERIFY(outcome.out.contains(project() + "/certificates/server_crt.crt"));
    for (const char *file :
         {"user_config.yaml", "config.yaml", "vesk_log.txt", "certificates/root_crt.crt",
          "certificates/root.key", "certificates/server_crt.crt", "certificates/server.key"}) {
      QVERIFY2(QFileInfo(project() + "/" + file).size() > 0, file);
    }
    QCOMPARE(QFile::permissions(project() + "/certificates/root.key"),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                 QFileDevice::WriteUser);
  }

  void readsTheConfigurationServer() {
    server_.answer(
        "/config/data.json",
        {jsonText("{'data': [{'host': 'steamcommunity.com', 'target': 'https://10.1.1.1/'}]}")});
    const Outcome outcome =
        velkor({"config"}, {{"VELKOR_CONFIG_SERVER", server_.baseUrl().toString()}});
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.err));
    QVERIFY(outcome.out.contains("  - host: steamcommunity.com\n    forward: https://10.1.1.1/\n"));
    QVERIFY(!outcome.out.contains("store.steampowered.com"));
  }

  void anUnreachableServerIsNamed() {
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const QString address = QStringLiteral("https://localhost:%1").arg(closed.serverPort());
    closed.close();
    const Outcome outcome = velkor({"config"}, {{"VELKOR_CONFIG_SERVER", address}});
    QCOMPARE(outcome.exitCode, 1);
    QVERIFY2(outcome.err.contains("could not fetch the official configuration from the "
                                  "configuration server " +
                                  address),
             qPrintable(outcome.err));
    QVERIFY(outcome.err.contains("VELKOR_CONFIG_SERVER"));
    QVERIFY(outcome.out.isEmpty());
  }

  void aBadSettingStopsBeforeAnythingIsWritten() {
    const Outcome outcome = velkor({"config"}, {{"VELKOR_CONFIG_SERVER", "http://plain"}});
    QCOMPARE(outcome.exitCode, 1);
    QVERIFY2(outcome.err.contains("VELKOR_CONFIG_SERVER must be an https:// address"),
             qPrintable(outcome.err));
    QVERIFY(!QFileInfo::exists(project() + "/certificates"));
  }

  void helpVersionAndUnknownCommands() {
    const Outcome help = velkor({"--help"});
    QCOMPARE(help.exitCode, 0);
    for (const char *word :
         {"config", "VELKOR_PROJECT_DIR", "VELKOR_CONFIG_SERVER", "VELKOR_LOCAL_SERVICE_HOST",
          "VELKOR_VENDOR_API", "VELKOR_WEBSITE", "VELKOR_HOSTS_FILE", "ENGINE_LOG"}) {
      QVERIFY2(help.out.contains(word), word);
    }
    // Without a command and without a display, the help says what works.
    const Outcome noDisplay =
        velkor({}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}});
    QCOMPARE(noDisplay.exitCode, 0);
    QVERIFY(noDisplay.out.startsWith("There is no display to open the window on"));
    QVERIFY(noDisplay.out.endsWith(help.out));
    QVERIFY(velkor({"--version"}).out.startsWith("velkor "));
    const Outcome unknown = velkor({"fly"});
    QCOMPARE(unknown.exitCode, 2);
    QVERIFY(unknown.err.contains("unknown command fly"));
  }
};

QTEST_GUILESS_MAIN(ConfigCommandTest)
#include "ConfigCommandTest.moc"
