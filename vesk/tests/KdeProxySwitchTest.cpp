// PAC and system-proxy switching on KDE Plasma, for real: kwriteconfig5
// into kioslaverc and gsettings into a private keyfile backend, both in a
// temporary configuration folder, the values read back with kreadconfig5,
// and the user's own settings put back when switching off, also by services
// built after a restart. The session bus is out of reach, as on a machine
// without one: running applications cannot be told, and the switch still
// counts.
#include <QtTest>

#include "RecordingLog.h"
#include "ToolOutput.h"
#include "WaitFor.h"
#include "startup/PlatformServices.h"
#include "usecase/PACUseCase.h"
#include "usecase/SystemProxyUseCase.h"

namespace {

const QString kProxy = QStringLiteral("org.gnome.system.proxy");
const QString kUnset = QStringLiteral("(not set)");

QStringList kioKey(const QString &key) {
  return {"--file", "kioslaverc", "--group", "Proxy Settings", "--key", key};
}

QString kde(const QString &key) {
  return test::toolOutput("kreadconfig5", kioKey(key) + QStringList{"--default", kUnset});
}

void setKde(const QString &key, const QString &value) {
  test::toolOutput("kwriteconfig5", kioKey(key) + QStringList{value});
}

QString gnome(const QString &schema, const QString &key) {
  return test::toolOutput("gsettings", {"get", schema, key});
}

}  // namespace

class KdeProxySwitchTest : public QObject {
  Q_OBJECT

  QTemporaryDir configHome_;
  std::unique_ptr<QTemporaryDir> project_;

  QString backupFile() const { return project_->filePath("proxy_settings_backup.json"); }
  PlatformServices platform(DesktopKind desktop = DesktopKind::kde) const {
    return PlatformServices(OsKind::linux, "", backupFile(), desktop);
  }
  PACUseCase pac(DesktopKind desktop = DesktopKind::kde) const {
    return PACUseCase(platform(desktop).pacService());
  }
  SystemProxyUseCase systemProxy() const {
    return SystemProxyUseCase(platform().systemProxyService());
  }

  // A manual proxy for http with an exception; the other keys not set.
  void userHasAManualProxy() {
    setKde("ProxyType", "1");
    setKde("httpProxy", "http://proxy.corp.example 3128");
    setKde("NoProxyFor", "*.corp.example");
  }

  void expectTheUsersManualProxy() {
    QCOMPARE(kde("ProxyType"), QString("1"));
    QCOMPARE(kde("httpProxy"), QString("http://proxy.corp.example 3128"));
    QCOMPARE(kde("NoProxyFor"), QString("*.corp.example"));
    for (const QString key : {"httpsProxy", "Proxy Config Script", "ReversedException"})
      QCOMPARE(kde(key), kUnset);
    QCOMPARE(gnome(kProxy, "mode"), QString("'none'"));
    QVERIFY(!QFile::exists(backupFile()));
  }

 private slots:
  void initTestCase() {
    qputenv("GSETTINGS_BACKEND", "keyfile");
    qputenv("XDG_CONFIG_HOME", configHome_.path().toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + configHome_.filePath("no-bus").toUtf8());
    if (kde("ProxyType") != kUnset) QFAIL("kreadconfig5 (package libkf5config-bin) is needed");
    if (gnome(kProxy, "mode").isEmpty())
      QFAIL("gsettings and gsettings-desktop-schemas are needed");
  }

  void init() {
    QDir(configHome_.path()).removeRecursively();
    project_ = std::make_unique<QTemporaryDir>();
    RecordingLog::install();
  }

  void pacModeSetsPlasmasPacAndPutsTheUsersProxyBack() {
    userHasAManualProxy();
    QVERIFY(test::waitFor(pac().setPacProxy("http://127.0.0.1:8080/pac")));
    QCOMPARE(kde("ProxyType"), QString("2"));
    QCOMPARE(kde("Proxy Config Script"), QString("http://127.0.0.1:8080/pac"));
    QCOMPARE(gnome(kProxy, "mode"), QString("'auto'"));
    QCOMPARE(gnome(kProxy, "autoconfig-url"), QString("'http://127.0.0.1:8080/pac'"));

    // Switched off by a use case built after a restart.
    QVERIFY(test::waitFor(pac().removePacProxy()));
    expectTheUsersManualProxy();
  }

  void systemProxyModeSetsPlasmasProxyAndPutsTheUsersBack() {
    userHasAManualProxy();
    SystemProxyUseCase proxy = systemProxy();
    QVERIFY(test::waitFor(proxy.setSystemProxy(54321)));
    QVERIFY(test::waitFor(proxy.setSystemProxy(54322)));
    QCOMPARE(kde("ProxyType"), QString("1"));
    QCOMPARE(kde("httpProxy"), QString("http://127.0.0.1 54322"));
    QCOMPARE(kde("httpsProxy"), QString("http://127.0.0.1 54322"));
    QCOMPARE(kde("NoProxyFor"), QString("*.corp.example,localhost,127.0.0.1,::1"));
    QCOMPARE(kde("ReversedException"), QString("false"));
    QCOMPARE(gnome(kProxy, "mode"), QString("'manual'"));
    QCOMPARE(gnome(kProxy + ".https", "host"), QString("'127.0.0.1'"));
    QCOMPARE(gnome(kProxy + ".https", "port"), QString("54322"));

    // The record kept is the user's, from before the first switch.
    QVERIFY(test::waitFor(proxy.removeSystemProxy()));
    expectTheUsersManualProxy();
  }

  void withoutARecordSwitchingOffTurnsPlasmasProxyOff() {
    userHasAManualProxy();
    QVERIFY(test::waitFor(systemProxy().setSystemProxy(54321)));
    QVERIFY(QFile::remove(backupFile()));
    QVERIFY(test::waitFor(systemProxy().removeSystemProxy()));
    QCOMPARE(kde("ProxyType"), QString("0"));
    QCOMPARE(gnome(kProxy, "mode"), QString("'none'"));
  }

  void aRecordMadeOffPlasmaLeavesPlasmasSettingsAlone() {
    userHasAManualProxy();
    QVERIFY(test::waitFor(pac(DesktopKind::other).setPacProxy("http://127.0.0.1:8080/pac")));
    QCOMPARE(gnome(kProxy, "mode"), QString("'auto'"));
    QCOMPARE(kde("ProxyType"), QString("1"));
    QVERIFY(test::waitFor(pac().removePacProxy()));
    expectTheUsersManualProxy();
  }
};

QTEST_GUILESS_MAIN(KdeProxySwitchTest)
#include "KdeProxySwitchTest.moc"
