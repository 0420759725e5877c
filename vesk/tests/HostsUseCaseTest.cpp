// Writing the hosts entries with recovery: the refused write followed by
// the recorded permission change, the Windows helper's files, command and
// edit, and the hosts folder opened.
#include <QtTest>

#include "Infrastructure/HostsService.h"
#include "RecordingLog.h"
#include "RecordingShellRunner.h"
#include "ServiceLogRecorder.h"
#include "TestFiles.h"
#include "WaitFor.h"
#include "service/PathService.h"
#include "usecase/HostsUseCase.h"

Q_DECLARE_METATYPE(OsKind)

namespace {

using test::readAll;
using test::writeAll;

const QByteArray kStart = QStringLiteral("# Add by Velkor加速器").toUtf8();
const QByteArray kEnd = QStringLiteral("# End by Velkor加速器").toUtf8();

}  // namespace

class HostsUseCaseTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> directory_;
  std::shared_ptr<RecordingShellRunner> runner_;
  std::shared_ptr<RecordingLog> log_;

  // The hosts file lies in a folder that does not exist yet, so that the
  // write is refused even to root; the permission change makes the file.
  QString hostsPath() const { return directory_->filePath("etc/hosts"); }

  HostsUseCase makeUseCase(OsKind os, const QString &opener = QString()) {
    auto hosts = std::make_shared<HostsService>(runner_, AdministratorRights(os, false),
                                                hostsPath(), "alice");
    auto paths = std::make_shared<PathService>(directory_->filePath("project"), '/', opener);
    return HostsUseCase(hosts, paths, runner_, os, directory_->path());
  }

 private slots:
  void init() {
    directory_ = std::make_unique<QTemporaryDir>();
    runner_ = std::make_shared<RecordingShellRunner>();
    log_ = RecordingLog::install();
  }

  void aRefusedWriteOnMacOSAndLinux_data() {
    QTest::addColumn<OsKind>("os");
    QTest::addColumn<bool>("permissionGranted");
    QTest::addColumn<bool>("fileAppears");
    QTest::addColumn<bool>("written");
    QTest::newRow("Linux: permission changed, second write succeeds")
        << OsKind::linux << true << true << true;
    QTest::newRow("macOS: permission changed, second write succeeds")
        << OsKind::macos << true << true << true;
    QTest::newRow("Linux: permission changed, second write still refused")
        << OsKind::linux << true << false << false;
    QTest::newRow("macOS: password dialog cancelled, no second dialog")
        << OsKind::macos << false << false << false;
  }
  void aRefusedWriteOnMacOSAndLinux() {
    QFETCH(OsKind, os);
    QFETCH(bool, permissionGranted);
    QFETCH(bool, fileAppears);
    QFETCH(bool, written);
    if (!permissionGranted) runner_->answer({}, "User canceled.", 1);
    runner_->onRun = [this, fileAppears](const ShellCommand &) {
      if (!fileAppears) return;
      QDir(directory_->path()).mkpath("etc");
      writeAll(hostsPath(), "127.0.0.1 localhost\n");
    };
    HostsUseCase hosts = makeUseCase(os);
    ServiceLogRecorder serviceLog;
    QCOMPARE(test::waitFor(hosts.modifyHosts({"127.0.0.1 alpha.test"})), written);
    QCOMPARE(runner_->commands.size(), 1);
    QCOMPARE(runner_->commands.first().program,
             os == OsKind::macos ? QString("/usr/bin/osascript") : QString("/usr/bin/pkexec"));
    QCOMPARE(readAll(hostsPath()),
             written ? "127.0.0.1 localhost\n" + kStart + "\n127.0.0.1 alpha.test\n" + kEnd + "\n"
                     : (fileAppears ? QByteArray("127.0.0.1 localhost\n") : QByteArray()));
    QVERIFY(log_->has("modify hosts error: cannot read the hosts file " + hostsPath()));
    QCOMPARE(serviceLog.has("modify hosts permission error: "), !permissionGranted);
  }

  void aWritableFileNeedsNothingElse() {
    QDir(directory_->path()).mkpath("etc");
    writeAll(hostsPath(), "");
    HostsUseCase hosts = makeUseCase(OsKind::linux);
    QVERIFY(test::waitFor(hosts.modifyHosts({"127.0.0.1 alpha.test"})));
    QVERIFY(test::waitFor(hosts.modifyHosts({})));
    QVERIFY(runner_->commands.isEmpty());
    QCOMPARE(readAll(hostsPath()), QByteArray());
    QVERIFY(hosts.checkHosts());
    QCOMPARE(hosts.getHostsPath(), hostsPath());
  }

  void windowsHandsTheEntriesToTheHelper() {
    HostsUseCase hosts = makeUseCase(OsKind::windows);
    QCOMPARE(hosts.helperPath(), directory_->path() + "/vesk_helper_cli.exe");
    QVERIFY(test::waitFor(hosts.modifyHosts(
        {"127.0.0.1 alpha.test", "127.0.0.1 bad host\" & calc", "127.0.0.1 *.beta-cdn.test"})));
    const QString argument = "--hosts=127.0.0.1#alpha.test#127.0.0.1#*.beta-cdn.test";
    QCOMPARE(readAll(directory_->filePath("out.bat")),
             "@echo off\r\npowershell Start-Process \"" + hosts.helperPath().toUtf8() +
                 "\" -Verb RunAs  -ArgumentList \"mix\",\"" + argument.toUtf8() +
                 "\" -WindowStyle Hidden");
    QCOMPARE(readAll(directory_->filePath("out.vbs")),
             QByteArray("CreateObject(\"Wscript.Shell\").Run \"cmd /c out.bat\",0,True"));
    QCOMPARE(runner_->words(), (QList<QStringList>{{"cmd", "/c", "cscript", "out.vbs"}}));

    // The helper given those arguments writes the block.
    QDir(directory_->path()).mkpath("etc");
    writeAll(hostsPath(), "127.0.0.1 localhost\r\n");
    QProcess helper;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VELKOR_HOSTS_FILE", hostsPath());
    helper.setProcessEnvironment(environment);
    helper.start(VESK_HELPER_CLI, {"mix", argument});
    QVERIFY(helper.waitForFinished());
    QCOMPARE(helper.exitCode(), 0);
    QCOMPARE(readAll(hostsPath()), "127.0.0.1 localhost\n" + kStart +
                                       "\n127.0.0.1 alpha.test\n127.0.0.1 *.beta-cdn.test\n" +
                                       kEnd + "\n");
  }

  void windowsHelperThatFailsIsFalse() {
    runner_->answer({"cmd"}, "", 1);
    QVERIFY(!test::waitFor(makeUseCase(OsKind::windows).modifyHosts({"127.0.0.1 alpha.test"})));
  }

  void anotherPlatformGivesUp() {
    QVERIFY(!test::waitFor(makeUseCase(OsKind::other).modifyHosts({"127.0.0.1 alpha.test"})));
    QVERIFY(runner_->commands.isEmpty());
  }

  void theHostsFolderIsOpened() {
    // An opener that notes what it was asked to open.
    const QString opener = directory_->filePath("opener.sh");
    const QString noted = directory_->filePath("opened");
    writeAll(opener, ("#!/bin/sh\nprintf '%s' \"$1\" > '" + noted + "'\n").toUtf8());
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir(directory_->path()).mkpath("etc");
    makeUseCase(OsKind::linux, opener).openHostsDirectory();
    QTRY_COMPARE(readAll(noted), directory_->filePath("etc").toUtf8());
  }
};

QTEST_GUILESS_MAIN(HostsUseCaseTest)
#include "HostsUseCaseTest.moc"
