// The port check and the holder lookup as the screens use them.
#include <QTcpServer>
#include <QtTest>

#include "AsOrdinaryUser.h"
#include "Infrastructure/ps/LowPortAccess.h"
#include "Infrastructure/ps/ProcessService.h"
#include "Infrastructure/ps/platform/ProcessMacService.h"
#include "Infrastructure/ps/platform/ProcessWinService.h"
#include "RecordingLog.h"
#include "RecordingShellRunner.h"
#include "WaitFor.h"
#include "startup/PlatformServices.h"
#include "usecase/ProcessUseCase.h"

class ProcessUseCaseTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { RecordingLog::install(); }

  void aHeldPortIsNotAvailable() {
    auto log = RecordingLog::install();
    QTcpServer holder;
    QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
    const quint16 port = holder.serverPort();
    ProcessUseCase processes(PlatformServices(OsKind::linux, "", "").processService(),
                             OsKind::linux);
    // A listener on every address cannot open while the loopback one holds
    // the port.
    QVERIFY(!test::waitFor(processes.isPortAvailable(port)));
    QCOMPARE(test::waitFor(processes.portState(port)), PortState::held);
    QVERIFY(log->has(QString("port %1 is not available: ").arg(port)));

    // The holder is this test.
    const VeskProcessInfo holderInfo = test::waitFor(processes.findProcessByPort(port));
    QCOMPARE(holderInfo.pid, QCoreApplication::applicationPid());

    holder.close();
    QVERIFY(test::waitFor(processes.isPortAvailable(port, QHostAddress::LocalHost)));
    QCOMPARE(test::waitFor(processes.findProcessByPort(port)), VeskProcessInfo::notFound());
  }

  // A port below the kernel's unprivileged start is "not permitted" for an
  // ordinary user, not "held".
  void aPortThisUserMayNotOpenIsNotPermitted() {
    QFile setting(LowPortAccess::kKernelSetting);
    if (!setting.open(QIODevice::ReadOnly) || setting.readAll().trimmed().toInt() <= 443) {
      QSKIP("this machine lets every user open port 443");
    }
    const auto probe = [] {
      return static_cast<int>(ProcessUseCase::probePort(443, QHostAddress(QHostAddress::AnyIPv4)));
    };
    const int state = test::asOrdinaryUser(probe);
    QCOMPARE(state, static_cast<int>(PortState::notPermitted));
  }

  void lowPortsAreOpenedWithOnePrompt() {
    auto runner = std::make_shared<RecordingShellRunner>();
    LowPortAccess access(runner, AdministratorRights(OsKind::linux, false), "/etc/sysctl.d/x.conf");
    QVERIFY(test::waitFor(access.allowFromPort80()));
    QCOMPARE(runner->words(),
             (QList<QStringList>{{"/usr/bin/pkexec", "/bin/sh", "-c",
                                  "printf 'net.ipv4.ip_unprivileged_port_start = 80\\n' > "
                                  "\"$1\" && printf 80 > \"$2\"",
                                  "sh", "/etc/sysctl.d/x.conf",
                                  "/proc/sys/net/ipv4/ip_unprivileged_port_start"}}));
    runner->answer({"/usr/bin/pkexec"}, "", 126);
    QVERIFY(!test::waitFor(access.allowFromPort80()));
  }

  void theMatcherPerPlatform() {
    auto mac = std::make_shared<RecordingShellRunner>();
    mac->answer({"netstat"},
                "tcp4       0      0  127.0.0.1.443          *.*                    LISTEN      "
                "131072 131072    733      0 0x0100 0x00000006\n"
                "tcp4       0      0  *.4430                 *.*                    LISTEN      "
                "131072 131072    734      0 0x0100 0x00000006\n"
                "tcp4       0      0  *.443                  *.*                    LISTEN      "
                "131072 131072    735      0 0x0100 0x00000006\n");
    ProcessUseCase onMac(std::make_shared<ProcessService>(std::make_unique<ProcessMacService>(mac)),
                         OsKind::macos);
    QCOMPARE(test::waitFor(onMac.findProcessByPort(443)).pid, qint64(735));

    auto windows = std::make_shared<RecordingShellRunner>();
    windows->answer(
        {"netstat"},
        "  TCP    127.0.0.1:443          0.0.0.0:0              LISTENING       11\r\n"
        "  TCP    0.0.0.0:4430           0.0.0.0:0              LISTENING       12\r\n"
        "  TCP    0.0.0.0:443            0.0.0.0:0              LISTENING       13\r\n");
    ProcessUseCase onWindows(
        std::make_shared<ProcessService>(std::make_unique<ProcessWinService>(windows)),
        OsKind::windows);
    QCOMPARE(test::waitFor(onWindows.findProcessByPort(443)).pid, qint64(13));
  }
};

QTEST_GUILESS_MAIN(ProcessUseCaseTest)
#include "ProcessUseCaseTest.moc"
