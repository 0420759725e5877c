// The Linux desktop's proxy commands on KDE Plasma, recorded: kioslaverc
// written with kwriteconfig, running applications told over D-Bus, GNOME's
// keys written as well, and the record of the user's settings, also one
// made before Plasma's settings were recorded, put back by a new service.
#include <QtTest>

#include "Infrastructure/pac_proxy/platform/LinuxPACService.h"
#include "Infrastructure/system_proxy/platform/SystemProxyUbuntuImpl.h"
#include "RecordingShellRunner.h"
#include "ServiceLogRecorder.h"
#include "TestFiles.h"
#include "WaitFor.h"

namespace {

const QStringList kDbusNotice{"dbus-send",
                              "--session",
                              "--type=signal",
                              "/KIO/Scheduler",
                              "org.kde.KIO.Scheduler.reparseSlaveConfiguration",
                              "string:"};

QStringList kwrite(const QString &key, const QString &value, int frameworks = 5) {
  return {QString("kwriteconfig%1").arg(frameworks),
          "--file",
          "kioslaverc",
          "--group",
          "Proxy Settings",
          "--key",
          key,
          value};
}

QStringList kread(const QString &key) {
  return {"kreadconfig5", "--file", "kioslaverc", "--group", "Proxy Settings", "--key", key};
}

// The commands that change Plasma's settings or tell applications.
QList<QStringList> kdeChanges(const QList<QStringList> &commands) {
  QList<QStringList> changes;
  for (const QStringList &words : commands) {
    if (words.first().startsWith("kwriteconfig") || words.first() == "dbus-send")
      changes.append(words);
  }
  return changes;
}

QStringList programs(const QList<QStringList> &commands) {
  QStringList names;
  for (const QStringList &words : commands) names.append(words.first());
  names.removeDuplicates();
  return names;
}

}  // namespace

class KdeProxyCommandsTest : public QObject {
  Q_OBJECT

  QTemporaryDir directory_;
  QString backupFile_;
  std::shared_ptr<RecordingShellRunner> runner_;

  std::shared_ptr<LinuxProxySettings> settings(DesktopKind desktop) {
    return std::make_shared<LinuxProxySettings>(runner_, desktop, 5);
  }
  SystemProxyUbuntuImpl systemProxy(DesktopKind desktop = DesktopKind::kde) {
    const auto desktopSettings = settings(desktop);
    return SystemProxyUbuntuImpl(
        desktopSettings, std::make_shared<ProxySettingsBackup>(backupFile_, desktopSettings));
  }
  LinuxPACService pac(DesktopKind desktop = DesktopKind::kde) {
    const auto desktopSettings = settings(desktop);
    return LinuxPACService(desktopSettings,
                           std::make_shared<ProxySettingsBackup>(backupFile_, desktopSettings));
  }
  void writeRecord(const QJsonObject &settings) {
    test::writeAll(backupFile_, QJsonDocument(settings).toJson());
  }
  QJsonObject record() const {
    return QJsonDocument::fromJson(test::readAll(backupFile_)).object();
  }

  // A Plasma user with a manual proxy and exceptions, and GNOME's keys.
  void answerTheUsersSettings() {
    runner_->answer(kread("ProxyType"), "1\n");
    runner_->answer(kread("httpProxy"), "http://proxy.corp.example 3128\n");
    runner_->answer(kread("NoProxyFor"), "*.corp.example, localhost\n");
    runner_->answer({"gsettings", "list-recursively"},
                    "org.gnome.system.proxy mode 'none'\n"
                    "org.gnome.system.proxy ignore-hosts ['localhost']\n");
    runner_->answer({"gsettings", "get", "org.gnome.system.proxy", "mode"}, "'none'\n");
    runner_->answer({"gsettings", "get", "org.gnome.system.proxy", "ignore-hosts"},
                    "['localhost']\n");
  }

 private slots:
  void init() {
    backupFile_ = directory_.filePath("proxy_settings_backup.json");
    QFile::remove(backupFile_);
    runner_ = std::make_shared<RecordingShellRunner>();
  }

  void theDesktopIsReadFromTheList_data() {
    QTest::addColumn<QString>("currentDesktop");
    QTest::addColumn<DesktopKind>("kind");
    QTest::newRow("KDE") << "KDE" << DesktopKind::kde;
    QTest::newRow("a list holding KDE") << "GNOME:kde" << DesktopKind::kde;
    QTest::newRow("ubuntu:GNOME") << "ubuntu:GNOME" << DesktopKind::other;
    QTest::newRow("X-Cinnamon") << "X-Cinnamon" << DesktopKind::other;
    QTest::newRow("a name containing KDE") << "KDE-like" << DesktopKind::other;
    QTest::newRow("empty") << "" << DesktopKind::other;
  }
  void theDesktopIsReadFromTheList() {
    QFETCH(QString, currentDesktop);
    QFETCH(DesktopKind, kind);
    QCOMPARE(desktopKindOf(currentDesktop), kind);
  }

  void systemProxyOnPlasmaAndTheUsersPutBackAfterARestart() {
    answerTheUsersSettings();
    QVERIFY(test::waitFor(systemProxy().setSystemProxy("127.0.0.1", 54321)));
    QCOMPARE(kdeChanges(runner_->words()),
             (QList<QStringList>{kwrite("httpProxy", "http://127.0.0.1 54321"),
                                 kwrite("httpsProxy", "http://127.0.0.1 54321"),
                                 kwrite("NoProxyFor", "*.corp.example,localhost,127.0.0.1,::1"),
                                 kwrite("ReversedException", "false"), kwrite("ProxyType", "1"),
                                 kDbusNotice}));
    QVERIFY(runner_->words().contains(
        QStringList{"gsettings", "set", "org.gnome.system.proxy", "mode", "manual"}));
    QVERIFY(runner_->words().contains(QStringList{"gsettings", "set", "org.gnome.system.proxy",
                                                  "ignore-hosts", "['localhost']"}));
    const QJsonObject kde = record().value("kioslaverc").toObject();
    QCOMPARE(kde.value("ProxyType").toString(), QString("1"));
    QCOMPARE(kde.value("httpProxy").toString(), QString("http://proxy.corp.example 3128"));
    QCOMPARE(record().value("org.gnome.system.proxy").toObject().value("mode").toString(),
             QString("'none'"));

    runner_->commands.clear();
    QVERIFY(test::waitFor(systemProxy().removeSystemProxy()));
    QCOMPARE(kdeChanges(runner_->words()),
             (QList<QStringList>{
                 kwrite("Proxy Config Script", ""),
                 kwrite("httpProxy", "http://proxy.corp.example 3128"), kwrite("httpsProxy", ""),
                 kwrite("NoProxyFor", "*.corp.example, localhost"), kwrite("ReversedException", ""),
                 kwrite("ProxyType", "1"), kDbusNotice}));
    QCOMPARE(runner_->words().last(),
             (QStringList{"gsettings", "set", "org.gnome.system.proxy", "mode", "'none'"}));
    QVERIFY(!QFile::exists(backupFile_));
  }

  void pacOnPlasmaAndSwitchedOffWithoutARecord() {
    QVERIFY(test::waitFor(pac().setPACProxy("http://127.0.0.1:8080/pac")));
    QCOMPARE(kdeChanges(runner_->words()),
             (QList<QStringList>{kwrite("Proxy Config Script", "http://127.0.0.1:8080/pac"),
                                 kwrite("ProxyType", "2"), kDbusNotice}));
    QCOMPARE(runner_->words().mid(runner_->words().size() - 2),
             (QList<QStringList>{{"gsettings", "set", "org.gnome.system.proxy", "autoconfig-url",
                                  "http://127.0.0.1:8080/pac"},
                                 {"gsettings", "set", "org.gnome.system.proxy", "mode", "auto"}}));

    QVERIFY(QFile::remove(backupFile_));
    runner_->commands.clear();
    QVERIFY(test::waitFor(pac().removePACProxy()));
    QCOMPARE(runner_->words(),
             (QList<QStringList>{kwrite("ProxyType", "0"),
                                 kDbusNotice,
                                 {"gsettings", "set", "org.gnome.system.proxy", "mode", "none"}}));
  }

  void onPlasmaOnlyPlasmasSettingsDecide() {
    // No session bus, no GNOME schema: the switch still counts, and the
    // record holds Plasma's settings.
    runner_->answer({"dbus-send"}, "", 1);
    runner_->answer({"gsettings"}, "", 1);
    ServiceLogRecorder log;
    QVERIFY(test::waitFor(pac().setPACProxy("http://127.0.0.1:8080/pac")));
    QVERIFY(
        log.has("the KDE proxy settings are written, but running applications could not be "
                "told"));
    QVERIFY(log.has("GNOME's proxy settings are not recorded"));
    QCOMPARE(record().keys(), QStringList{"kioslaverc"});
    QVERIFY(test::waitFor(pac().removePACProxy()));
    QVERIFY(!QFile::exists(backupFile_));

    runner_->answer({"kwriteconfig5"}, "", 1);
    QVERIFY(!test::waitFor(systemProxy().setSystemProxy("127.0.0.1", 54321)));
    QVERIFY(log.has("setting KDE's proxy failed: "));
    QVERIFY(!test::waitFor(pac().removePACProxy()));
  }

  void aRecordWithoutPlasmasSettingsLeavesThemAlone() {
    // As written off Plasma, and before Plasma's settings were recorded.
    writeRecord({{"org.gnome.system.proxy", QJsonObject{{"autoconfig-url", "''"},
                                                        {"ignore-hosts", "['localhost']"},
                                                        {"mode", "'manual'"}}},
                 {"org.gnome.system.proxy.http",
                  QJsonObject{{"host", "'proxy.corp.example'"}, {"port", "3128"}}}});
    QVERIFY(test::waitFor(pac().removePACProxy()));
    QCOMPARE(programs(runner_->words()), QStringList{"gsettings"});
    QCOMPARE(runner_->words().last(),
             (QStringList{"gsettings", "set", "org.gnome.system.proxy", "mode", "'manual'"}));
    QCOMPARE(runner_->words().size(), 5);
    QVERIFY(!QFile::exists(backupFile_));
  }

  void plasmasRecordIsPutBackFromAnyDesktop() {
    // Keys the user had not set are deleted again.
    writeRecord({{"kioslaverc", QJsonObject{{"Proxy Config Script", QJsonValue()},
                                            {"httpProxy", "http://proxy.corp.example 3128"},
                                            {"httpsProxy", QJsonValue()},
                                            {"NoProxyFor", QJsonValue()},
                                            {"ReversedException", QJsonValue()},
                                            {"ProxyType", "1"}}}});
    QVERIFY(test::waitFor(systemProxy(DesktopKind::other).removeSystemProxy()));
    const QStringList remove{"kwriteconfig5", "--file",         "kioslaverc",
                             "--group",       "Proxy Settings", "--key"};
    QCOMPARE(runner_->words(),
             (QList<QStringList>{remove + QStringList{"Proxy Config Script", "--delete"},
                                 kwrite("httpProxy", "http://proxy.corp.example 3128"),
                                 remove + QStringList{"httpsProxy", "--delete"},
                                 remove + QStringList{"NoProxyFor", "--delete"},
                                 remove + QStringList{"ReversedException", "--delete"},
                                 kwrite("ProxyType", "1"), kDbusNotice}));
    QVERIFY(!QFile::exists(backupFile_));
  }

  void theToolsOfKdeFrameworks6AreTakenWhenInstalled() {
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir tools;
    qputenv("PATH", tools.path().toUtf8());
    const int without = KioProxySettings::installedFrameworks();
    QFile tool(tools.filePath("kwriteconfig6"));
    QVERIFY(tool.open(QIODevice::WriteOnly));
    tool.write("#!/bin/sh\n");
    tool.close();
    tool.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    const int with = KioProxySettings::installedFrameworks();
    qputenv("PATH", path);
    QCOMPARE(without, 5);
    QCOMPARE(with, 6);

    QVERIFY(test::waitFor(LinuxProxySettings(runner_, DesktopKind::kde, 6).switchOff()));
    QCOMPARE(runner_->words().first(), kwrite("ProxyType", "0", 6));
  }
};

QTEST_GUILESS_MAIN(KdeProxyCommandsTest)
#include "KdeProxyCommandsTest.moc"
