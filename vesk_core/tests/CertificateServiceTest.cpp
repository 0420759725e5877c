// The platform certificate services: the installation commands recorded
// (with a path that holds a space, quotes and "$"), the Windows thumbprint,
// and OpenSSL's verification run for real against a test root.
#include <QtTest>

#include "Infrastructure/cert/CertificateServiceProxy.h"
#include "Infrastructure/cert/Thumbprint.h"
#include "Infrastructure/cert/platform/CertificateLinuxImpl.h"
#include "Infrastructure/cert/platform/CertificateMacImpl.h"
#include "Infrastructure/cert/platform/CertificateWinImpl.h"
#include "Infrastructure/utils/ShellRunner.h"
#include "RecordingShellRunner.h"
#include "ServiceLogRecorder.h"
#include "TestFiles.h"
#include "WaitFor.h"
#include "test_certificates.h"

namespace {

using test::readAll;

// The AppleScript that has Terminal install `path`: the path is one
// single-quoted word of the shell command, which is an AppleScript string.
QString terminalScript(const QString &path) {
  QString word = path;
  word.replace("'", "'\"'\"'");
  QString command =
      "sudo -S security add-trusted-cert -d -r trustRoot -k /Library/Keychains/System.keychain  '" +
      word + "'";
  command.replace("\\", "\\\\").replace("\"", "\\\"");
  return "tell app \"Terminal\" to do script \"" + command + "\"";
}

}  // namespace

class CertificateServiceTest : public QObject {
  Q_OBJECT

  QTemporaryDir directory_;
  QTemporaryDir home_;
  QString root_;       // a test root authority's certificate
  QString otherRoot_;  // another one
  QString awkwardPath_;
  std::shared_ptr<RecordingShellRunner> runner_;

 private slots:
  void initTestCase() {
    QDir(directory_.path()).mkpath("a");
    QDir(directory_.path()).mkpath("b");
    const auto first = vesk::test::make_test_certificates(directory_.filePath("a").toStdString());
    const auto second = vesk::test::make_test_certificates(directory_.filePath("b").toStdString());
    root_ = QString::fromStdString(first.root_cert.string());
    otherRoot_ = QString::fromStdString(second.root_cert.string());
    QDir(directory_.path()).mkpath("My Certs $HOME");
    awkwardPath_ = directory_.filePath("My Certs $HOME/root \"o'k\".crt");
    QVERIFY(QFile::copy(root_, awkwardPath_));
  }

  void init() { runner_ = std::make_shared<RecordingShellRunner>(); }

  // The Linux service with a home of its own (no browser databases but the
  // shared one, which certutil would create).
  CertificateLinuxImpl linuxService(bool root, const QString &anchors) {
    return CertificateLinuxImpl(runner_, AdministratorRights(OsKind::linux, root), anchors,
                                NssDatabases(runner_, home_.path()));
  }

  // The recorded commands that change the system store.
  QList<QStringList> systemStoreCommands() const {
    QList<QStringList> commands;
    for (const QStringList &words : runner_->words()) {
      if (words.first() != "certutil" && words.first() != "openssl") commands.append(words);
    }
    return commands;
  }

  void macInstallsInATerminalWindow() {
    CertificateMacImpl mac(runner_);
    QVERIFY(test::waitFor(mac.trustRootCertificate(awkwardPath_)));
    QCOMPARE(runner_->words(),
             (QList<QStringList>{{"osascript", "-e", terminalScript(awkwardPath_)}}));

    runner_->answer({"osascript"}, "", 1);
    QVERIFY(!test::waitFor(mac.trustRootCertificate(root_)));
  }

  void macVerifiesWithSecurity() {
    CertificateMacImpl mac(runner_);
    runner_->answer({"security", "verify-cert", "-c", root_},
                    "...certificate verification successful.");
    QVERIFY(test::waitFor(mac.verifyCertificate(root_)));
    QVERIFY(!test::waitFor(mac.verifyCertificate(otherRoot_)));
    QCOMPARE(runner_->words().last(), (QStringList{"security", "verify-cert", "-c", otherRoot_}));
  }

  void windowsInstallsIntoTheUsersRootStore() {
    CertificateWinImpl windows(runner_);
    QVERIFY(test::waitFor(windows.trustRootCertificate(awkwardPath_)));
    QCOMPARE(runner_->words(),
             (QList<QStringList>{{"certutil", "-user", "-addstore", "Root", awkwardPath_}}));
    runner_->answer({"certutil"}, "", 5);
    QVERIFY(!test::waitFor(windows.trustRootCertificate(root_)));
  }

  void windowsFindsTheThumbprintInAnyCase() {
    const QString thumbprint = sha1Thumbprint(root_);
    QCOMPARE(thumbprint.size(), 40);
    const QList<QSslCertificate> parsed = QSslCertificate::fromPath(root_);
    QCOMPARE(thumbprint.toLatin1(), parsed.first().digest(QCryptographicHash::Sha1).toHex());

    const QString listing =
        "\r\nThumbprint                                Subject\r\n"
        "----------                                -------\r\n" +
        thumbprint.toUpper() + "  CN=Velkor Test Root\r\n";
    runner_->answer({"powershell", "Get-ChildItem", "-Path", "Cert:\\CurrentUser\\Root"}, listing);
    CertificateWinImpl windows(runner_);
    QVERIFY(test::waitFor(windows.verifyCertificate(root_)));
    QVERIFY(!test::waitFor(windows.verifyCertificate(otherRoot_)));
    QVERIFY(!test::waitFor(windows.verifyCertificate(directory_.filePath("missing.crt"))));

    auto failing = std::make_shared<RecordingShellRunner>();
    failing->missing("powershell");
    QVERIFY(!test::waitFor(CertificateWinImpl(failing).verifyCertificate(root_)));
  }

  void linuxInstallsWithOnePrompt_data() {
    QTest::addColumn<bool>("debian");
    QTest::addColumn<bool>("root");
    QTest::newRow("Debian, user") << true << false;
    QTest::newRow("Debian, root") << true << true;
    QTest::newRow("p11-kit, user") << false << false;
  }
  void linuxInstallsWithOnePrompt() {
    QFETCH(bool, debian);
    QFETCH(bool, root);
    const QString anchors =
        debian ? directory_.filePath("My Certs $HOME") : directory_.filePath("no-such-dir");
    ServiceLogRecorder log;
    runner_->answer({"openssl"}, "verification failed", 2);
    // No root of ours in the browser database yet.
    runner_->answer({"certutil", "-d", "sql:" + home_.filePath(".pki/nssdb"), "-D"}, "", 255);
    runner_->answer({}, "Updating certificates... 1 added");
    CertificateLinuxImpl service = linuxService(root, anchors);
    QVERIFY(test::waitFor(service.trustRootCertificate(awkwardPath_)));
    QStringList expected;
    if (!root) expected << "/usr/bin/pkexec";
    if (debian) {
      expected << "/bin/sh"
               << "-c"
               << "install -m 0644 -- \"$1\" \"$2\" && update-ca-certificates"
               << "sh" << awkwardPath_ << anchors + "/velkor-root.crt";
    } else {
      expected << "/bin/sh"
               << "-c"
               << "trust anchor --store \"$1\" && update-ca-trust"
               << "sh" << awkwardPath_;
    }
    QCOMPARE(systemStoreCommands(), QList<QStringList>{expected});
    QCOMPARE(log.messages, QStringList{"trustRootCertificate: Updating certificates... 1 added"});
  }

  void linuxInstallScriptKeepsThePathOneArgument() {
    // The script itself, run for real with a copy in place of install.
    QString script = "install -m 0644 -- \"$1\" \"$2\" && update-ca-certificates";
    script.replace("install -m 0644 --", "cp --").replace("update-ca-certificates", "true");
    const QString target = directory_.filePath("copied.crt");
    ShellRunner runner;
    test::waitFor(runner.run({"/bin/sh", {"-c", script, "sh", awkwardPath_, target}}));
    QCOMPARE(readAll(target), readAll(root_));
  }

  void aCancelledPromptIsAFailedInstallation() {
    runner_->answer({"openssl"}, "verification failed", 2);
    runner_->answer({"/usr/bin/pkexec"}, "", 126);
    runner_->answer({"certutil", "-d", "sql:" + home_.filePath(".pki/nssdb"), "-D"}, "", 255);
    CertificateLinuxImpl service = linuxService(false, "/nonexistent");
    QVERIFY(!test::waitFor(service.trustRootCertificate(root_)));
    const auto outcomes = test::waitFor(service.trustInEveryStore(root_, false));
    QCOMPARE(outcomes.first().store, QString("system store"));
    QVERIFY(!outcomes.first().ok);
    QVERIFY(outcomes.first().detail.contains("the administrator password was refused"));
  }

  void opensslVerifiesAgainstTheBundle_data() {
    QTest::addColumn<bool>("bundled");
    QTest::newRow("the bundle holds the root") << true;
    QTest::newRow("the bundle holds another root") << false;
  }
  void opensslVerifiesAgainstTheBundle() {
    QFETCH(bool, bundled);
    const QString bundle = directory_.filePath("bundle.pem");
    QFile::remove(bundle);
    QVERIFY(QFile::copy(bundled ? root_ : otherRoot_, bundle));
    QTemporaryDir emptyDirectory;
    qputenv("SSL_CERT_FILE", bundle.toUtf8());
    qputenv("SSL_CERT_DIR", emptyDirectory.path().toUtf8());
    auto runner = std::make_shared<ShellRunner>();
    CertificateLinuxImpl service(runner, AdministratorRights(OsKind::linux, false), "/nonexistent",
                                 NssDatabases(runner, home_.path()));
    bool trusted = false;
    try {
      trusted = test::waitFor(service.verifyCertificate(awkwardPath_));
    } catch (const ShellError &error) {
      // openssl exits non-zero for an untrusted certificate.
      QVERIFY2(!bundled, error.what());
    }
    qunsetenv("SSL_CERT_FILE");
    qunsetenv("SSL_CERT_DIR");
    QCOMPARE(trusted, bundled);
  }

  void linuxVerificationNeedsOK() {
    runner_->answer({"openssl", "verify"}, "root.crt: verification failed");
    CertificateLinuxImpl service = linuxService(false, "/nonexistent");
    QVERIFY(!test::waitFor(service.verifyCertificate(root_)));
  }

  void linuxAsksNoPasswordWhenTheSystemTrustsTheRootAlready() {
    runner_->answer({"openssl"}, "root.crt: OK");
    runner_->answer({"certutil", "-d", "sql:" + home_.filePath(".pki/nssdb"), "-D"}, "", 255);
    CertificateLinuxImpl service = linuxService(false, "/nonexistent");
    const auto outcomes = test::waitFor(service.trustInEveryStore(root_, false));
    QCOMPARE(systemStoreCommands(), QList<QStringList>{});
    QCOMPARE(outcomes.first().detail, QString("root trusted already"));
    QVERIFY(outcomes.first().ok);
  }

  void onlyTheUsersStoresWithoutTheSystem() {
    runner_->answer({"certutil", "-d", "sql:" + home_.filePath(".pki/nssdb"), "-D"}, "", 255);
    CertificateLinuxImpl service = linuxService(false, "/nonexistent");
    const auto outcomes = test::waitFor(service.trustInEveryStore(root_, true));
    QCOMPARE(outcomes.size(), 1);
    QVERIFY(outcomes.first().store.contains("~/.pki/nssdb"));
    QVERIFY(outcomes.first().ok);
    QVERIFY(systemStoreCommands().isEmpty());
  }

  void linuxRemovesTheRootFromTheSystemStore_data() {
    QTest::addColumn<bool>("debian");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QStringList>("command");
    QTest::newRow("Debian, anchor present")
        << true << true << QStringList{"/usr/bin/pkexec",
                                       "/bin/sh",
                                       "-c",
                                       "rm -f -- \"$1\" && update-ca-certificates",
                                       "sh",
                                       "ANCHOR"};
    QTest::newRow("Debian, no anchor") << true << false << QStringList{};
    QTest::newRow("p11-kit, trusted")
        << false << true
        << QStringList{"/usr/bin/pkexec",
                       "/bin/sh",
                       "-c",
                       "trust anchor --remove \"$1\" && update-ca-trust",
                       "sh",
                       "ROOT"};
    QTest::newRow("p11-kit, not trusted") << false << false << QStringList{};
  }
  void linuxRemovesTheRootFromTheSystemStore() {
    QFETCH(bool, debian);
    QFETCH(bool, present);
    QFETCH(QStringList, command);
    QTemporaryDir anchors;
    const QString anchor = anchors.filePath("velkor-root.crt");
    if (present) QVERIFY(QFile::copy(root_, anchor));
    runner_->answer({"openssl"}, present ? "root.crt: OK" : "verification failed", present ? 0 : 2);
    CertificateLinuxImpl service = linuxService(false, debian ? anchors.path() : "/nonexistent");
    const auto outcomes = test::waitFor(service.removeFromEveryStore(root_));
    command.replaceInStrings("ANCHOR", anchor).replaceInStrings("ROOT", root_);
    QCOMPARE(systemStoreCommands(),
             command.isEmpty() ? QList<QStringList>{} : QList<QStringList>{command});
    QCOMPARE(outcomes.size(), 1);  // no browser database exists
    QVERIFY(outcomes.first().ok);
    QCOMPARE(outcomes.first().detail, QString(present ? "root removed" : "held no root of ours"));
  }

  void windowsAndMacRemoveTheRootByItsThumbprint() {
    const QString thumbprint = sha1Thumbprint(root_);
    runner_->answer({"powershell"}, thumbprint.toUpper());
    CertificateWinImpl windows(runner_);
    QVERIFY(test::waitFor(windows.removeFromEveryStore(root_)).first().ok);
    QCOMPARE(runner_->words().last(),
             (QStringList{"certutil", "-user", "-delstore", "Root", thumbprint}));

    init();
    runner_->answer({"security"}, "certificate verification successful");
    CertificateMacImpl mac(runner_);
    QVERIFY(test::waitFor(mac.removeFromEveryStore(root_)).first().ok);
    QVERIFY2(runner_->words().last().last().contains("sudo -S security delete-certificate -Z " +
                                                     thumbprint.toUpper() +
                                                     " /Library/Keychains/System.keychain"),
             qPrintable(runner_->words().last().last()));
  }

  void withoutAPlatformNothingIsTrusted() {
    CertificateServiceProxy none(nullptr);
    QVERIFY(!test::waitFor(none.trustRootCertificate(root_)));
    QVERIFY(!test::waitFor(none.verifyCertificate(root_)));
    CertificateServiceProxy windows(std::make_unique<CertificateWinImpl>(runner_));
    QVERIFY(test::waitFor(windows.trustRootCertificate(root_)));
  }
};

QTEST_GUILESS_MAIN(CertificateServiceTest)
#include "CertificateServiceTest.moc"
