// The hosts file: the block rules on a temporary file, the access check,
// the permission change per platform, the helper's arguments and the
// helper program itself.
#include <QtTest>

#include "AsOrdinaryUser.h"
#include "Infrastructure/HostsBlock.h"
#include "Infrastructure/HostsHelperArguments.h"
#include "Infrastructure/HostsService.h"
#include "RecordingShellRunner.h"
#include "ServiceLogRecorder.h"
#include "TestFiles.h"
#include "WaitFor.h"

Q_DECLARE_METATYPE(OsKind)

namespace {

using test::readAll;
using test::writeAll;

const QString kStart = QStringLiteral("# Add by Velkor加速器");
const QString kEnd = QStringLiteral("# End by Velkor加速器");

QFileDevice::Permissions permissionsOf(int mode) {
  const std::pair<int, QFileDevice::Permission> bits[] = {
      {0400, QFileDevice::ReadOwner}, {0200, QFileDevice::WriteOwner},
      {0040, QFileDevice::ReadGroup}, {0020, QFileDevice::WriteGroup},
      {0004, QFileDevice::ReadOther}, {0002, QFileDevice::WriteOther}};
  QFileDevice::Permissions permissions;
  for (const auto &[bit, permission] : bits) {
    if (mode & bit) permissions |= permission;
  }
  return permissions;
}

// Hands the hosts file to the ordinary user of asOrdinaryUser (as root),
// behind a folder that lets everyone through as /etc does.
bool handToTheOrdinaryUser(const QString &path) {
  if (geteuid() != 0) return true;
  const QString folder = QFileInfo(path).absolutePath();
  if (!QFile::setPermissions(folder, QFile::permissions(folder) | QFileDevice::ExeOther))
    return false;
  return !QFileInfo::exists(path) ||
         ::chown(QFile::encodeName(path).constData(), test::kNobody, test::kNobody) == 0;
}

}  // namespace

class HostsTest : public QObject {
  Q_OBJECT

  QTemporaryDir directory_;
  QString hostsPath_;
  std::shared_ptr<RecordingShellRunner> runner_;

  HostsService service(OsKind os = OsKind::linux, bool root = false) {
    return HostsService(runner_, AdministratorRights(os, root), hostsPath_, "alice");
  }

 private slots:
  void init() {
    hostsPath_ = directory_.filePath("hosts");
    QFile::remove(hostsPath_);
    runner_ = std::make_shared<RecordingShellRunner>();
  }

  void theBlockRules_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QByteArray>("after");
    const QByteArray start = kStart.toUtf8();
    const QByteArray end = kEnd.toUtf8();
    const QStringList two{"127.0.0.1 alpha.test", "127.0.0.1 beta.test"};
    QTest::newRow("no block: appended at the end, final line break kept")
        << QByteArray("127.0.0.1 localhost\n::1 localhost\n") << two
        << "127.0.0.1 localhost\n::1 localhost\n" + start +
               "\n127.0.0.1 alpha.test\n127.0.0.1 beta.test\n" + end + "\n";
    QTest::newRow("block replaced in place, lines around it untouched")
        << "# top\r\n" + start + "\r\n127.0.0.1 old.test\r\n" + end + "\r\n10.0.0.1 nas\r\n"
        << QStringList{"127.0.0.1 new.test"}
        << "# top\n" + start + "\n127.0.0.1 new.test\n" + end + "\n10.0.0.1 nas\n";
    QTest::newRow("end marker before start marker: a new block after everything")
        << "a\n" + end + "\nb\n" + start + "\nc" << QStringList{"127.0.0.1 alpha.test"}
        << "a\n" + end + "\nb\n" + start + "\nc\n" + start + "\n127.0.0.1 alpha.test\n" + end;
    QTest::newRow("only a start marker: a new block, the old marker stays")
        << "a\n" + start << QStringList{"127.0.0.1 alpha.test"}
        << "a\n" + start + "\n" + start + "\n127.0.0.1 alpha.test\n" + end;
    QTest::newRow("empty list removes a valid block")
        << "a\n" + start + "\n127.0.0.1 old.test\n" + end + "\nb\n"
        << QStringList{} << QByteArray("a\nb\n");
    QTest::newRow("empty list without a block appends one empty line")
        << QByteArray("a\n") << QStringList{} << "a\n" + start + "\n\n" + end + "\n";
    QTest::newRow("the last of two blocks is the one replaced")
        << start + "\n127.0.0.1 one.test\n" + end + "\n" + start + "\n127.0.0.1 two.test\n" + end
        << QStringList{"127.0.0.1 three.test"}
        << start + "\n127.0.0.1 one.test\n" + end + "\n" + start + "\n127.0.0.1 three.test\n" + end;
    QTest::newRow("empty file") << QByteArray() << QStringList{"127.0.0.1 alpha.test"}
                                << start + "\n127.0.0.1 alpha.test\n" + end;
  }
  void theBlockRules() {
    QFETCH(QByteArray, before);
    QFETCH(QStringList, entries);
    QFETCH(QByteArray, after);
    writeAll(hostsPath_, before);
    service().modifyHosts(entries);
    QCOMPARE(readAll(hostsPath_), after);
  }

  void aSecondWriteReplacesTheFirstInPlace() {
    writeAll(hostsPath_, "127.0.0.1 localhost\n");
    HostsService hosts = service();
    hosts.modifyHosts({"127.0.0.1 alpha.test"});
    const QByteArray once = readAll(hostsPath_);
    hosts.modifyHosts({"127.0.0.1 alpha.test"});
    QCOMPARE(readAll(hostsPath_), once);
    hosts.modifyHosts({});
    QCOMPARE(readAll(hostsPath_), QByteArray("127.0.0.1 localhost\n"));
  }

  void aMissingFileIsAnErrorThatNamesIt() {
    HostsService hosts(runner_, AdministratorRights(OsKind::linux, false),
                       directory_.filePath("none/hosts"), "alice");
    try {
      hosts.modifyHosts({"127.0.0.1 alpha.test"});
      QFAIL("a missing hosts file must fail");
    } catch (const HostsError &error) {
      QVERIFY2(QString(error.what()).contains(directory_.filePath("none/hosts")), error.what());
    }
  }

  void aPlatformWithoutHostsFile() {
    HostsService hosts(runner_, AdministratorRights(OsKind::other, false), QString(), "alice");
    QVERIFY_THROWS_EXCEPTION(HostsError, hosts.getHostsPath());
    QCOMPARE(HostsService::defaultHostsPath(OsKind::other, {}), QString());
  }

  void theDefaultPathPerPlatform() {
    QProcessEnvironment environment;
    QCOMPARE(HostsService::defaultHostsPath(OsKind::linux, environment), QString("/etc/hosts"));
    QCOMPARE(HostsService::defaultHostsPath(OsKind::macos, environment), QString("/etc/hosts"));
    QCOMPARE(HostsService::defaultHostsPath(OsKind::windows, environment),
             QString("C:\\Windows\\System32\\drivers\\etc\\hosts"));
    environment.insert("SystemDrive", "D:");
    QCOMPARE(HostsService::defaultHostsPath(OsKind::windows, environment),
             QString("D:\\Windows\\System32\\drivers\\etc\\hosts"));
  }

  // What the user running the application may do decides, not whether a
  // bit is set for someone: a root-owned 0644 hosts file is not writable
  // for an ordinary user.
  void whatThisUserMayDoDecides_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("granted");
    QTest::addColumn<QString>("logged");
    QTest::newRow("0644") << 0644 << true << "isReadable: true, isWritable: true";
    QTest::newRow("0444") << 0444 << false << "isReadable: true, isWritable: false";
    QTest::newRow("0200") << 0200 << false << "isReadable: false, isWritable: true";
    QTest::newRow("group and others only")
        << 0066 << false << "isReadable: false, isWritable: false";
    QTest::newRow("a folder") << -1 << false << "isReadable: false, isWritable: false";
    QTest::newRow("missing") << -2 << false << "isReadable: false, isWritable: false";
  }
  void whatThisUserMayDoDecides() {
    QFETCH(int, mode);
    QFETCH(bool, granted);
    QFETCH(QString, logged);
    if (mode == -1) QVERIFY(QDir().mkpath(hostsPath_));
    if (mode >= 0) {
      writeAll(hostsPath_, "127.0.0.1 localhost\n");
      QVERIFY(QFile::setPermissions(hostsPath_, permissionsOf(mode)));
    }
    // Bit 1: the answer; bit 2: the log line was the expected one.
    QVERIFY(handToTheOrdinaryUser(hostsPath_));
    const int seen = test::asOrdinaryUser([&] {
      ServiceLogRecorder log;
      const bool answer = service().hasHostsAccessPermissions();
      return (answer ? 1 : 0) | (log.messages == QStringList{logged} ? 2 : 0);
    });
    QCOMPARE(seen, (granted ? 1 : 0) | 2);
    if (mode == -1) QVERIFY(QDir(hostsPath_).removeRecursively());
  }

  void thePermissionChangePerPlatform_data() {
    QTest::addColumn<OsKind>("os");
    QTest::addColumn<bool>("root");
    QTest::addColumn<QStringList>("command");
    const QString path = QDir(QDir::tempPath()).filePath("my hosts $x");
    QTest::newRow("macOS: an allow-write entry, through the password dialog")
        << OsKind::macos << false
        << QStringList{"/usr/bin/osascript", "-e",
                       "do shell script \"/bin/chmod +a 'alice allow write' '" + path +
                           "'  2>&1 \" with administrator privileges"};
    QTest::newRow("Linux: a read-write user entry, through pkexec")
        << OsKind::linux << false
        << QStringList{"/usr/bin/pkexec", "setfacl", "-m", "u:alice:rw", path};
    QTest::newRow("Linux as root: no prompt")
        << OsKind::linux << true << QStringList{"setfacl", "-m", "u:alice:rw", path};
  }
  void thePermissionChangePerPlatform() {
    QFETCH(OsKind, os);
    QFETCH(bool, root);
    QFETCH(QStringList, command);
    HostsService hosts(runner_, AdministratorRights(os, root),
                       QDir(QDir::tempPath()).filePath("my hosts $x"), "alice");
    QVERIFY(test::waitFor(hosts.modifyHostsFileAccessPermissions()));
    QCOMPARE(runner_->words(), QList<QStringList>{command});
  }

  void aRefusedPermissionChangeIsLogged() {
    runner_->answer({"/usr/bin/osascript"}, "User canceled.", 1);
    ServiceLogRecorder log;
    QVERIFY(!test::waitFor(service(OsKind::macos).modifyHostsFileAccessPermissions()));
    QVERIFY(log.has("modify hosts permission error: "));

    ServiceLogRecorder windowsLog;
    QVERIFY(!test::waitFor(service(OsKind::windows).modifyHostsFileAccessPermissions()));
    QVERIFY(windowsLog.has("modify hosts permission error: 不支持的平台"));
  }

  void theHelperArguments_data() {
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("argument");
    QTest::newRow("two entries") << QStringList{"127.0.0.1 alpha", "127.0.0.1 beta"}
                                 << "--hosts=127.0.0.1#alpha#127.0.0.1#beta";
    QTest::newRow("wildcards and dashes")
        << QStringList{"127.0.0.1 *.steam-cdn.test"} << "--hosts=127.0.0.1#*.steam-cdn.test";
    QTest::newRow("anything else is left out")
        << QStringList{"127.0.0.1 ok.test",   "127.0.0.1 bad host",    "127.0.0.1 x;calc",
                       "10.0.0.1 other.test", "127.0.0.1 ümlaut.test", "127.0.0.1 "}
        << "--hosts=127.0.0.1#ok.test";
    QTest::newRow("no entries") << QStringList{} << "--hosts=";
  }
  void theHelperArguments() {
    QFETCH(QStringList, entries);
    QFETCH(QString, argument);
    QCOMPARE(HostsHelperArguments::encode(entries), argument);
    QStringList accepted;
    for (const QString &entry : entries) {
      if (HostsHelperArguments::isAccepted(entry)) accepted << entry;
    }
    QCOMPARE(HostsHelperArguments::decode(argument), accepted);
  }

  void theHelperRefusesWhatItDoesNotMake_data() {
    QTest::addColumn<QString>("argument");
    QTest::newRow("no prefix") << "127.0.0.1#alpha";
    QTest::newRow("odd count") << "--hosts=127.0.0.1#alpha#127.0.0.1";
    QTest::newRow("other address") << "--hosts=10.0.0.1#alpha";
    QTest::newRow("bad host") << "--hosts=127.0.0.1#a/b";
  }
  void theHelperRefusesWhatItDoesNotMake() {
    QFETCH(QString, argument);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, HostsHelperArguments::decode(argument));
  }

  void theHelperProgramWritesTheBlock() {
    writeAll(hostsPath_, "127.0.0.1 localhost\n");
    QProcess helper;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VELKOR_HOSTS_FILE", hostsPath_);
    helper.setProcessEnvironment(environment);
    helper.start(VESK_HELPER_CLI, {"mix", "--hosts=127.0.0.1#alpha.test#127.0.0.1#beta.test"});
    QVERIFY(helper.waitForFinished());
    QCOMPARE(helper.exitCode(), 0);
    QCOMPARE(readAll(hostsPath_), "127.0.0.1 localhost\n" + kStart.toUtf8() +
                                      "\n127.0.0.1 alpha.test\n127.0.0.1 beta.test\n" +
                                      kEnd.toUtf8() + "\n");

    helper.start(VESK_HELPER_CLI, {"mix", "--hosts="});
    QVERIFY(helper.waitForFinished());
    QCOMPARE(helper.exitCode(), 0);
    QCOMPARE(readAll(hostsPath_), QByteArray("127.0.0.1 localhost\n"));

    helper.start(VESK_HELPER_CLI, {"mix", "--hosts=127.0.0.1#a;b"});
    QVERIFY(helper.waitForFinished());
    QCOMPARE(helper.exitCode(), 2);
    QVERIFY(helper.readAllStandardError().contains("is not an entry"));
    QCOMPARE(readAll(hostsPath_), QByteArray("127.0.0.1 localhost\n"));
  }
};

QTEST_GUILESS_MAIN(HostsTest)
#include "HostsTest.moc"
