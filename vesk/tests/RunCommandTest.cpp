// `velkor run` and `velkor restore` as a user runs them, end to end: the
// real executable and engine, a local upstream with a test CA, the hosts
// file a temporary file, the desktop settings a private store.
#include <signal.h>

#include <QtTest>

#include "TestFiles.h"
#include "TestHttpsServer.h"
#include "VelkorProcess.h"

namespace {

using test::readAll;
using test::writeAll;

const QByteArray kUserHosts = "127.0.0.1 localhost\n# a line of the user's\n::1 ip6-localhost\n";

// The two ports of "local web service: HTTP port A, HTTPS port B".
QStringList webPorts(const QString &line) {
  static const QRegularExpression ports(QStringLiteral("HTTP port (\\d+), HTTPS port (\\d+)"));
  const auto match = ports.match(line);
  return match.hasMatch() ? QStringList{match.captured(1), match.captured(2)} : QStringList();
}

}  // namespace

class RunCommandTest : public QObject {
  Q_OBJECT

  TestHttpsServer upstream_;
  std::unique_ptr<QTemporaryDir> home_;

  QString path(const QString &name) const { return home_->filePath(name); }
  QString project() const { return path("project"); }
  QString hostsFile() const { return path("hosts"); }

  QProcessEnvironment environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home_->path());
    environment.insert("XDG_CONFIG_HOME", path("config"));
    environment.insert("VELKOR_PROJECT_DIR", project());
    environment.insert("VELKOR_HOSTS_FILE", hostsFile());
    environment.insert("VELKOR_DYNAMIC_PORTS", "1");
    environment.insert("GSETTINGS_BACKEND", "keyfile");
    // The upstream's test CA, for the engine and the application alike.
    environment.insert("SSL_CERT_FILE", upstream_.rootCertificatePath());
    environment.insert("ENGINE_LOG", "warn");
    environment.remove("VELKOR_CONFIG_SERVER");
    return environment;
  }

  // A user file that forwards steam.test to the local upstream.
  void configureUpstream() {
    QDir().mkpath(project());
    writeAll(project() + "/user_config.yaml",
             QStringLiteral("proxies:\n  - host: steam.test\n    forward: %1/\n")
                 .arg(upstream_.baseUrl().toString())
                 .toUtf8());
  }

  std::pair<int, QByteArray> curl(const QStringList &arguments) {
    // The upstream answers on this thread: the loop runs while curl does.
    QProcess curl;
    curl.start("curl", QStringList{"--silent", "--show-error", "--max-time", "30"} + arguments);
    QTest::qWaitFor([&] { return curl.state() == QProcess::NotRunning; }, 60'000);
    return {curl.exitCode(), curl.readAllStandardOutput() + curl.readAllStandardError()};
  }

 private slots:
  void initTestCase() { upstream_.answer("/hello", {"hello through velkor", "text/plain"}); }

  void init() {
    home_ = std::make_unique<QTemporaryDir>();
    writeAll(hostsFile(), kUserHosts);
    configureUpstream();
  }

  void hostsModeRunsUntilCtrlCAndLeavesTheFileAsItWas() {
    VelkorProcess run(environment());
    run.start({"run", "--mode", "hosts", "--skip-cert-check"});
    QVERIFY2(!run.waitForLine("accelerating").isEmpty(), qPrintable(run.output() + run.errors()));
    QVERIFY(run.output().startsWith(QStringLiteral("mode: Hosts代理模式 (hosts)\n")));

    const QString hosts = QString::fromUtf8(readAll(hostsFile()));
    QVERIFY2(hosts.startsWith(QString::fromUtf8(kUserHosts)), qPrintable(hosts));
    for (const char *line : {"# Add by Velkor加速器", "127.0.0.1 steam.test",
                             "127.0.0.1 velkor.test", "# End by Velkor加速器"}) {
      QVERIFY2(hosts.contains(QString::fromUtf8(line)), line);
    }

    const QStringList ports = webPorts(run.waitForLine("local web service:"));
    QCOMPARE(ports.size(), 2);
    const auto [code, body] = curl({"--resolve", "steam.test:" + ports.at(1) + ":127.0.0.1",
                                    "--cacert", project() + "/certificates/root_crt.crt",
                                    "https://steam.test:" + ports.at(1) + "/hello"});
    QVERIFY2(code == 0 && body == "hello through velkor", body.constData());
    QCOMPARE(upstream_.lastHeader("/hello", "host"), QByteArray("steam.test"));

    QCOMPARE(run.stopWith(SIGINT), 0);
    QVERIFY(run.output().contains("stopped; the machine is as it was"));
    QCOMPARE(readAll(hostsFile()), kUserHosts);
    QVERIFY(!QFile::exists(project() + "/run_state.json"));
  }

  void aKilledRunIsUndoneByRestoreOrByTheNextRun() {
    for (const bool byRestore : {true, false}) {
      VelkorProcess killed(environment());
      killed.start({"run", "--mode", "hosts", "--skip-cert-check"});
      QVERIFY2(!killed.waitForLine("accelerating").isEmpty(), qPrintable(killed.errors()));
      killed.stopWith(SIGKILL);
      QVERIFY(readAll(hostsFile()).contains("127.0.0.1 steam.test"));

      VelkorProcess next(environment());
      if (byRestore) {
        next.start({"restore"});
        QCOMPARE(next.waitForExit(), 0);
        QVERIFY2(next.output().contains("undid the hosts file entries of a run that did not stop"),
                 qPrintable(next.output()));
        QCOMPARE(readAll(hostsFile()), kUserHosts);
      } else {
        next.start({"run", "--mode", "pac", "--skip-cert-check", "--no-scripts"});
        QVERIFY2(!next.waitForLine("undid the hosts file entries").isEmpty(),
                 qPrintable(next.output() + next.errors()));
        QCOMPARE(readAll(hostsFile()), kUserHosts);
        next.stopWith(SIGINT);
      }
    }
    VelkorProcess restore(environment());
    restore.start({"restore"});
    QCOMPARE(restore.waitForExit(), 0);
    QCOMPARE(restore.output(), QStringLiteral("nothing to undo\n"));
  }

  void aFailedStartSaysWhyAndUndoesItsChanges() {
    // The hosts file is where a directory is: it cannot be written.
    QFile::remove(hostsFile());
    QDir().mkpath(hostsFile());
    VelkorProcess run(environment());
    run.start({"run", "--mode", "hosts", "--skip-cert-check"});
    QCOMPARE(run.waitForExit(), 1);
    QVERIFY2(run.errors().contains(QStringLiteral("hosts文件修改失败!")), qPrintable(run.errors()));
    QVERIFY(run.errors().contains("velkor run: the machine could not be prepared"));
    QVERIFY(!QFile::exists(project() + "/run_state.json"));
  }

  void badOptionsAreRefused() {
    VelkorProcess run(environment());
    run.start({"run", "--mode", "fast"});
    QCOMPARE(run.waitForExit(), 2);
    QVERIFY(run.errors().contains("--mode must be pac, system or hosts, not fast"));
  }
};

QTEST_GUILESS_MAIN(RunCommandTest)
#include "RunCommandTest.moc"
