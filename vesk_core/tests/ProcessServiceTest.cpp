// Port holders: the listing readers against captured tool output, the
// macOS and Windows lookups with the tools answered, the Linux lookup and
// the kill for real.
#include <QTcpServer>
#include <QtTest>

#include "Infrastructure/ps/PortListing.h"
#include "Infrastructure/ps/ProcessService.h"
#include "Infrastructure/ps/platform/ProcessLinuxService.h"
#include "Infrastructure/ps/platform/ProcessMacService.h"
#include "Infrastructure/ps/platform/ProcessWinService.h"
#include "Infrastructure/utils/ShellRunner.h"
#include "RecordingShellRunner.h"
#include "WaitFor.h"

namespace {

QString fixture(const QString &name) {
  QFile file(QStringLiteral(FIXTURES "/") + name);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

IProcessService::AddressMatcher exactly(const QString &address) {
  return [address](const QString &local) { return local == address; };
}

IProcessService::AddressMatcher onPort(int port) {
  return [suffix = ":" + QString::number(port)](const QString &local) {
    return local.endsWith(suffix);
  };
}

}  // namespace

class ProcessServiceTest : public QObject {
  Q_OBJECT

  std::shared_ptr<RecordingShellRunner> runner_;

 private slots:
  void init() { runner_ = std::make_shared<RecordingShellRunner>(); }

  void theListingReaders() {
    const QList<ListedSocket> mac =
        PortListing::parseMacNetstat(fixture("macos_netstat_anvp_tcp.txt"));
    QCOMPARE(mac, (QList<ListedSocket>{{"192.168.1.23.52144", "390", ""},
                                       {"127.0.0.1.80", "733", ""},
                                       {"*.443", "512", ""},
                                       {"*.80", "512", ""},
                                       {"*.80", "999", ""},
                                       {"*.8080", "abc", ""}}));
    const QList<ListedSocket> windows =
        PortListing::parseWindowsNetstat(fixture("windows_netstat_ano.txt"));
    QCOMPARE(windows.size(), 6);
    QCOMPARE(windows[2], (ListedSocket{"0.0.0.0:443", "4321", ""}));
    QCOMPARE(windows[5], (ListedSocket{"[::]:443", "4321", ""}));
    // Captured on Linux: a holder another namespace hides has no process.
    QCOMPARE(PortListing::parseSs(fixture("linux_ss_ltnp.txt")),
             (QList<ListedSocket>{{"127.0.0.1:39491", "4898", "python3"},
                                  {"0.0.0.0:34051", "4898", "python3"},
                                  {"[::1]:39491", "4898", "python3"}}));
    QCOMPARE(PortListing::parseLsof(fixture("linux_lsof_listen.txt")),
             (QList<ListedSocket>{{"127.0.0.1:39491", "4898", "python3"},
                                  {"[::1]:39491", "4898", "python3"}}));
    QCOMPARE(PortListing::wmicProcessName("Name          \r\r\nnginx.exe     \r\r\n\r\r\n"),
             QString("nginx.exe"));
  }

  void macLookup_data() {
    QTest::addColumn<QString>("matched");
    QTest::addColumn<qint64>("pid");
    QTest::newRow("the first of several wildcard holders") << "*.80" << qint64(512);
    QTest::newRow("443") << "*.443" << qint64(512);
    QTest::newRow("a loopback-only holder is not a wildcard one") << "*.81" << qint64(-1);
  }
  void macLookup() {
    QFETCH(QString, matched);
    QFETCH(qint64, pid);
    runner_->answer({"netstat"}, fixture("macos_netstat_anvp_tcp.txt"));
    runner_->answer({"ps"}, "/usr/sbin/httpd\n");
    ProcessMacService mac(runner_);
    const VeskProcessInfo found = test::waitFor(mac.findProcessByPort(exactly(matched), 80));
    QCOMPARE(found.pid, pid);
    QList<QStringList> expected{{"netstat", "-anvp", "tcp"}};
    if (pid > 0) {
      QCOMPARE(found, (VeskProcessInfo{80, pid, "/usr/sbin/httpd"}));
      expected << QStringList{"ps", "-p", QString::number(pid), "-o", "comm="};
    } else {
      QCOMPARE(found, VeskProcessInfo::notFound());
    }
    QCOMPARE(runner_->words(), expected);
  }

  void windowsLookup() {
    runner_->answer({"netstat"}, fixture("windows_netstat_ano.txt"));
    runner_->answer({"wmic"}, "Name          \r\r\nhttpd.exe     \r\r\n\r\r\n");
    ProcessWinService windows(runner_);
    const VeskProcessInfo found =
        test::waitFor(windows.findProcessByPort(exactly("0.0.0.0:80"), 80));
    QCOMPARE(found, (VeskProcessInfo{80, 3333, "httpd.exe"}));
    QCOMPARE(found.toString(),
             QString("VeskProcessInfo{port: 80, pid: 3333, processName: httpd.exe}"));
    QCOMPARE(runner_->words(),
             (QList<QStringList>{{"netstat", "-ano"},
                                 {"wmic", "process", "where", "processid=3333", "get", "name"}}));
  }

  void lookupFailures() {
    runner_->answer({"netstat"}, fixture("macos_netstat_anvp_tcp.txt"));
    QVERIFY_THROWS_EXCEPTION(
        std::invalid_argument,
        test::waitFor(ProcessMacService(runner_).findProcessByPort(exactly("*.8080"), 8080)));
    auto missing = std::make_shared<RecordingShellRunner>();
    missing->missing("netstat");
    QVERIFY_THROWS_EXCEPTION(ShellError, test::waitFor(ProcessWinService(missing).findProcessByPort(
                                             exactly("0.0.0.0:80"), 80)));
  }

  void linuxFallsBackToLsof() {
    runner_->missing("ss");
    runner_->answer({"lsof"}, fixture("linux_lsof_listen.txt"));
    ProcessLinuxService linuxService(runner_);
    QCOMPARE(test::waitFor(linuxService.findProcessByPort(onPort(39491), 39491)),
             (VeskProcessInfo{39491, 4898, "python3"}));
    QCOMPARE(runner_->words(),
             (QList<QStringList>{{"ss", "-ltnp", "sport", "=", ":39491"},
                                 {"lsof", "-nP", "-iTCP:39491", "-sTCP:LISTEN"}}));
    auto nothing = std::make_shared<RecordingShellRunner>();
    nothing->missing("ss");
    nothing->answer({"lsof"}, "", 1);
    QCOMPARE(test::waitFor(ProcessLinuxService(nothing).findProcessByPort(onPort(1), 1)),
             VeskProcessInfo::notFound());
  }

  void linuxNamesTheHolderForReal() {
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
    const int port = listener.serverPort();
    ProcessService processes(
        std::make_unique<ProcessLinuxService>(std::make_shared<ShellRunner>()));
    const VeskProcessInfo found = test::waitFor(processes.findProcessByPort(onPort(port), port));
    QCOMPARE(found.pid, QCoreApplication::applicationPid());
    QCOMPARE(found.port, port);
    QVERIFY2(QString("vesk_process_service_test").startsWith(found.processName),
             qPrintable(found.processName));
    listener.close();
    QCOMPARE(test::waitFor(processes.findProcessByPort(onPort(port), port)),
             VeskProcessInfo::notFound());
  }

  void killEndsAProcess() {
    QProcess sleeper;
    sleeper.start("sleep", {"60"});
    QVERIFY(sleeper.waitForStarted());
    ProcessService processes(std::make_unique<ProcessLinuxService>(runner_));
    QVERIFY(test::waitFor(processes.killProcess(sleeper.processId())));
    QVERIFY(sleeper.waitForFinished());
    QCOMPARE(sleeper.exitStatus(), QProcess::CrashExit);
    // Gone now; 0 and -1 would signal whole groups.
    QVERIFY(!test::waitFor(processes.killProcess(sleeper.processId())));
    QVERIFY(!test::waitFor(processes.killProcess(0)));
    QVERIFY(!test::waitFor(processes.killProcess(-1)));
  }

  void withoutAPlatformNothingIsFound() {
    ProcessService none(nullptr);
    QCOMPARE(test::waitFor(none.findProcessByPort(onPort(80), 80)), VeskProcessInfo::notFound());
    QVERIFY(!test::waitFor(none.killProcess(12345)));
  }
};

QTEST_GUILESS_MAIN(ProcessServiceTest)
#include "ProcessServiceTest.moc"
