// `velkor run` and `velkor restore` as a user runs them, end to end: the
// real executable and engine, a local upstream with a test CA, the hosts
// file a temporary file, the desktop settings a private store.
#include <signal.h>

#include <QTcpServer>
#include <QtTest>

#include "Gzip.h"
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

  // Runs a client program to its end; the upstream answers on this thread,
  // so the event loop runs meanwhile.
  std::pair<int, QByteArray> runClient(
      const QString &program, const QStringList &arguments,
      const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment()) {
    QProcess client;
    client.setProcessEnvironment(environment);
    client.start(program, arguments);
    if (!QTest::qWaitFor([&] { return client.state() == QProcess::NotRunning; }, 90'000)) {
      client.kill();
      client.waitForFinished();
      return {-1, program.toUtf8() + " did not finish"};
    }
    return {client.exitCode(), client.readAllStandardOutput() + client.readAllStandardError()};
  }

  std::pair<int, QByteArray> curl(const QStringList &arguments) {
    return runClient("curl",
                     QStringList{"--silent", "--show-error", "--max-time", "30"} + arguments);
  }

  // A GNOME proxy setting as the run's private settings store holds it.
  QString gnomeSetting(const QString &schema, const QString &key) {
    const auto [code, value] = runClient("gsettings", {"get", schema, key}, environment());
    return code == 0 ? QString::fromUtf8(value).trimmed() : QStringLiteral("(unreadable)");
  }

  // A page of steam.test, gzip-compressed as the real sites send it, and a
  // user script that marks it.
  void serveThePageAndItsScript() {
    upstream_.answer("/page.html",
                     {gzipped("<!doctype html><html><head><title>steam.test</title></head>"
                              "<body><p>hello from upstream</p></body></html>"),
                      "text/html; charset=utf-8", 200, "gzip"});
    writeAll(path("mark.js"),
             "// ==UserScript==\n"
             "// @match https://steam\\.test/\n"
             "// ==/UserScript==\n"
             "var mark = document.createElement('p');\n"
             "mark.id = 'injected';\n"
             "mark.textContent = 'changed by the user script';\n"
             "document.body.appendChild(mark);\n");
    writeAll(project() + "/user_config.yaml",
             QStringLiteral("proxies:\n  - host: steam.test\n    forward: %1/\nscripts:\n"
                            "  - path: %2\n")
                 .arg(upstream_.baseUrl().toString(), path("mark.js"))
                 .toUtf8());
  }

  // Headless Chromium with a fresh profile, in the run's home: it trusts
  // what `velkor trust` put into the NSS database there. The page's DOM as
  // Chromium dumps it.
  std::pair<int, QByteArray> loadInChromium(const QStringList &proxyOptions, const QString &url) {
    return runClient("chromium",
                     QStringList{"--headless", "--no-sandbox", "--disable-gpu",
                                 "--disable-background-networking", "--disable-component-update",
                                 "--disable-sync", "--no-first-run",
                                 "--user-data-dir=" + path("browser-profile"), "--dump-dom"} +
                         proxyOptions + QStringList{url},
                     environment());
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

  void pacModeServesThePageWithTheUsersScriptInChromium() {
    if (QStandardPaths::findExecutable("chromium").isEmpty() ||
        QStandardPaths::findExecutable("certutil").isEmpty()) {
      QSKIP("chromium and certutil (libnss3-tools) are needed");
    }
    serveThePageAndItsScript();
    // Only the user's own stores: the test never changes the system's.
    VelkorProcess trust(environment());
    trust.start({"trust", "--user"});
    QCOMPARE(trust.waitForExit(), 0);
    QCOMPARE(trust.output(),
             QStringLiteral("ok     NSS database ~/.pki/nssdb (Chromium, Chrome, Steam): created, "
                            "root trusted\n"));

    VelkorProcess run(environment());
    run.start({"run", "--skip-cert-check"});
    const QString pac =
        run.waitForLine("PAC address: ").mid(QStringLiteral("PAC address: ").size());
    QVERIFY2(pac.startsWith("http://127.0.0.1:"), qPrintable(run.output() + run.errors()));
    QVERIFY(run.output().startsWith(QStringLiteral("mode: PAC代理模式 (pac)\n")));

    const auto [code, dom] =
        loadInChromium({"--proxy-pac-url=" + pac}, "https://steam.test/page.html");
    QVERIFY2(code == 0, dom.constData());
    QVERIFY2(dom.contains("hello from upstream"), dom.constData());
    QVERIFY2(dom.contains("<p id=\"injected\">changed by the user script</p>"), dom.constData());
    QCOMPARE(upstream_.lastHeader("/page.html", "host"), QByteArray("steam.test"));
    QCOMPARE(run.stopWith(SIGINT), 0);
  }

  void systemModePointsTheDesktopAtTheProxyAndRestoresIt() {
    const QString proxy = QStringLiteral("org.gnome.system.proxy");
    VelkorProcess run(environment());
    run.start({"run", "--mode", "system", "--skip-cert-check"});
    const QString line = run.waitForLine("intercepting proxy: 127.0.0.1:");
    QVERIFY2(!line.isEmpty(), qPrintable(run.output() + run.errors()));
    const QString port = line.section(':', 2).trimmed();
    QVERIFY2(!run.waitForLine("accelerating").isEmpty(), qPrintable(run.errors()));

    QCOMPARE(gnomeSetting(proxy, "mode"), QStringLiteral("'manual'"));
    QCOMPARE(gnomeSetting(proxy + ".https", "host"), QStringLiteral("'127.0.0.1'"));
    QCOMPARE(gnomeSetting(proxy + ".https", "port"), port);
    const auto [code, body] =
        curl({"--proxy", "http://127.0.0.1:" + port, "--cacert",
              project() + "/certificates/root_crt.crt", "https://steam.test/hello"});
    QVERIFY2(code == 0 && body == "hello through velkor", body.constData());

    QCOMPARE(run.stopWith(SIGTERM), 0);
    QCOMPARE(gnomeSetting(proxy, "mode"), QStringLiteral("'none'"));
  }

  void checkTellsEachItemsStateAndWhatToDo() {
    VelkorProcess check(environment());
    check.start({"check", "--mode", "hosts"});
    QCOMPARE(check.waitForExit(), 1);
    const QStringList lines = check.output().split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), "ok     hosts file " + hostsFile() + ": can be written");
    QVERIFY(lines.at(1).startsWith("ok     port 443: not needed"));
    QVERIFY2(lines.at(2).startsWith("failed root certificate: not trusted") &&
                 lines.at(2).contains("velkor check --fix"),
             qPrintable(lines.at(2)));

    QFile::remove(hostsFile());
    QDir().mkpath(hostsFile());
    VelkorProcess unwritable(environment());
    unwritable.start({"check", "--mode", "hosts"});
    QCOMPARE(unwritable.waitForExit(), 1);
    QVERIFY2(unwritable.output().startsWith("failed hosts file " + hostsFile() +
                                            ": cannot be written; 'velkor check --mode hosts "
                                            "--fix' allows it"),
             qPrintable(unwritable.output()));
  }

  void aStartOnAHeldPortNamesTheHolder() {
    QTcpServer holder;
    if (!holder.listen(QHostAddress::LocalHost, 443)) {
      QSKIP("port 443 cannot be held by this test (not root, or taken)");
    }
    QProcessEnvironment fixedPorts = environment();
    fixedPorts.remove("VELKOR_DYNAMIC_PORTS");
    VelkorProcess run(fixedPorts);
    run.start({"run", "--mode", "hosts", "--skip-cert-check"});
    QCOMPARE(run.waitForExit(), 1);
    // The kernel keeps 15 characters of a program's name.
    QVERIFY2(run.errors().contains(QStringLiteral("port 443: held by %1 (pid %2); end it")
                                       .arg(QCoreApplication::applicationName().left(15))
                                       .arg(QCoreApplication::applicationPid())),
             qPrintable(run.errors()));
    QCOMPARE(readAll(hostsFile()), kUserHosts);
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
