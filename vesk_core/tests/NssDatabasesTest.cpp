// The browsers' NSS databases changed for real with certutil, in a home of
// the test's own: the shared database, the Flatpak Steam's and two Firefox
// profiles (classic and Snap) receive the root, hold only the newest root
// after a new one, and lose it again.
#include <QtTest>

#include "Infrastructure/cert/platform/NssDatabases.h"
#include "Infrastructure/utils/ShellRunner.h"
#include "RecordingShellRunner.h"
#include "TestFiles.h"
#include "WaitFor.h"
#include "test_certificates.h"

class NssDatabasesTest : public QObject {
  Q_OBJECT

  QTemporaryDir certificates_;
  QString root_;
  QString newerRoot_;
  std::unique_ptr<QTemporaryDir> home_;

  QString home(const QString &path) const { return home_->filePath(path); }

  // How many certificates the database holds under our nickname.
  int rootsOfOursIn(const QString &directory) {
    QProcess certutil;
    certutil.start("certutil", {"-d", "sql:" + directory, "-L"});
    if (!certutil.waitForFinished(30'000)) return -1;
    return QString::fromUtf8(certutil.readAllStandardOutput())
        .count(QLatin1String(NssDatabases::kNickname));
  }

  QStringList directoriesOf(const QList<NssDatabases::Database> &databases) {
    QStringList directories;
    for (const auto &database : databases) directories << database.directory;
    return directories;
  }

 private slots:
  void initTestCase() {
    if (QStandardPaths::findExecutable("certutil").isEmpty()) {
      QSKIP("certutil (libnss3-tools) is needed");
    }
    QDir(certificates_.path()).mkpath("a");
    QDir(certificates_.path()).mkpath("b");
    root_ = QString::fromStdString(
        vesk::test::make_test_certificates(certificates_.filePath("a").toStdString())
            .root_cert.string());
    newerRoot_ = QString::fromStdString(
        vesk::test::make_test_certificates(certificates_.filePath("b").toStdString())
            .root_cert.string());
  }

  void init() {
    home_ = std::make_unique<QTemporaryDir>();
    // A Firefox profile with preferences, a Snap one, a folder that is no
    // profile, and the Flatpak Steam installed.
    QDir().mkpath(home(".mozilla/firefox/abc.default-release"));
    test::writeAll(home(".mozilla/firefox/abc.default-release/prefs.js"), "// prefs\n");
    QDir().mkpath(home(".mozilla/firefox/Crash Reports"));
    QDir().mkpath(home("snap/firefox/common/.mozilla/firefox/xyz.default"));
    test::writeAll(home("snap/firefox/common/.mozilla/firefox/xyz.default/prefs.js"), "");
    QDir().mkpath(home(".var/app/com.valvesoftware.Steam"));
  }

  void findsTheDatabasesOfTheInstalledBrowsers() {
    NssDatabases nss(std::make_shared<ShellRunner>(), home_->path());
    QCOMPARE(directoriesOf(nss.find()),
             (QStringList{home(".pki/nssdb"), home(".var/app/com.valvesoftware.Steam/.pki/nssdb"),
                          home(".mozilla/firefox/abc.default-release"),
                          home("snap/firefox/common/.mozilla/firefox/xyz.default")}));
    QDir(home(".var")).removeRecursively();
    QCOMPARE(nss.find().size(), 3);
  }

  void everyDatabaseHoldsOnlyTheNewestRootUntilItIsRemoved() {
    NssDatabases nss(std::make_shared<ShellRunner>(), home_->path());
    const auto databases = nss.find();
    for (const auto &database : databases) {
      const TrustStoreOutcome first = test::waitFor(nss.install(database, root_));
      QVERIFY2(first.ok, qPrintable(first.detail));
      QCOMPARE(first.detail, QString("created, root trusted"));
      QVERIFY(NssDatabases::exists(database));
      QVERIFY(test::waitFor(nss.holds(database, root_)));

      const TrustStoreOutcome second = test::waitFor(nss.install(database, newerRoot_));
      QCOMPARE(second.detail, QString("root trusted, replacing the earlier one"));
      QVERIFY(test::waitFor(nss.holds(database, newerRoot_)));
      QVERIFY(!test::waitFor(nss.holds(database, root_)));
      QCOMPARE(rootsOfOursIn(database.directory), 1);

      QCOMPARE(test::waitFor(nss.remove(database)).detail, QString("root removed"));
      QVERIFY(!test::waitFor(nss.holds(database, newerRoot_)));
      QCOMPARE(rootsOfOursIn(database.directory), 0);
      QCOMPARE(test::waitFor(nss.remove(database)).detail, QString("held no root of ours"));
    }
  }

  void withoutCertutilTheUserLearnsWhatToInstall() {
    auto runner = std::make_shared<RecordingShellRunner>();
    runner->missing("certutil");
    NssDatabases nss(runner, home_->path());
    const TrustStoreOutcome outcome = test::waitFor(nss.install(nss.find().first(), root_));
    QVERIFY(!outcome.ok);
    QVERIFY2(outcome.detail.contains("libnss3-tools"), qPrintable(outcome.detail));
  }
};

QTEST_GUILESS_MAIN(NssDatabasesTest)
#include "NssDatabasesTest.moc"
