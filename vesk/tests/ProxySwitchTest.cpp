// PAC and system-proxy switching on Linux, for real: gsettings against a
// private keyfile backend and, on KDE Plasma, kwriteconfig5 into kioslaverc,
// both in a temporary configuration folder; the settings read back (with
// kreadconfig5 for Plasma's), the user's own proxy and PAC address put back
// when switching off, also by services built after a restart. The session
// bus is out of reach, as on a machine without one: running KDE applications
// cannot be told, and the switch still counts.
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

QString gsettings(const QStringList &arguments) {
  return test::toolOutput("gsettings", arguments);
}

QString get(const QString &schema, const QString &key) {
  return gsettings({"get", schema, key});
}

void set(const QString &schema, const QString &key, const QString &value) {
  gsettings({"set", schema, key, value});
}

QStringList kioKey(const QString &key) {
  return {"--file", "kioslaverc", "--group", "Proxy Settings", "--key", key};
}

QString kde(const QString &key) {
  return test::toolOutput("kreadconfig5", kioKey(key) + QStringList{"--default", kUnset});
}

void setKde(const QString &key, const QString &value) {
  test::toolOutput("kwriteconfig5", kioKey(key) + QStringList{value});
}

}  // namespace

class ProxySwitchTest : public QObject {
  Q_OBJECT

  QTemporaryDir configHome_;
  std::unique_ptr<QTemporaryDir> project_;

  QString backupFile() const { return project_->filePath("proxy_settings_backup.json"); }
  PlatformServices platform(DesktopKind desktop) const {
    return PlatformServices(OsKind::linux, "", backupFile(), desktop);
  }
  PACUseCase pac(DesktopKind desktop = DesktopKind::other) const {
    return PACUseCase(platform(desktop).pacService());
  }
  SystemProxyUseCase systemProxy(DesktopKind desktop = DesktopKind::other) const {
    return SystemProxyUseCase(platform(desktop).systemProxyService());
  }

  // The user's own settings: a manual proxy with exceptions, and a PAC
  // address that is not in use.
  void userHasAManualProxy() {
    set(kProxy + ".http", "host", "proxy.corp.example");
    set(kProxy + ".http", "port", "3128");
    set(kProxy + ".https", "host", "proxy.corp.example");
    set(kProxy + ".https", "port", "3129");
    set(kProxy, "ignore-hosts", "['localhost', '*.corp.example']");
    set(kProxy, "autoconfig-url", "http://corp.example/proxy.pac");
    set(kProxy, "mode", "manual");
  }

  void expectTheUsersManualProxy() {
    QCOMPARE(get(kProxy, "mode"), QString("'manual'"));
    QCOMPARE(get(kProxy, "autoconfig-url"), QString("'http://corp.example/proxy.pac'"));
    QCOMPARE(get(kProxy, "ignore-hosts"), QString("['localhost', '*.corp.example']"));
    QCOMPARE(get(kProxy + ".http", "host"), QString("'proxy.corp.example'"));
    QCOMPARE(get(kProxy + ".http", "port"), QString("3128"));
    QCOMPARE(get(kProxy + ".https", "port"), QString("3129"));
    QCOMPARE(get(kProxy + ".socks", "host"), QString("''"));
    QVERIFY(!QFile::exists(backupFile()));
  }

  // On Plasma: a manual proxy for http with an exception; the other keys
  // not set.
  void userHasAPlasmaProxy() {
    setKde("ProxyType", "1");
    setKde("httpProxy", "http://proxy.corp.example 3128");
    setKde("NoProxyFor", "*.corp.example");
  }

  void expectTheUsersPlasmaProxy() {
    QCOMPARE(kde("ProxyType"), QString("1"));
    QCOMPARE(kde("httpProxy"), QString("http://proxy.corp.example 3128"));
    QCOMPARE(kde("NoProxyFor"), QString("*.corp.example"));
    for (const QString key : {"httpsProxy", "Proxy Config Script", "ReversedException"})
      QCOMPARE(kde(key), kUnset);
  }

 private slots:
  void initTestCase() {
    qputenv("GSETTINGS_BACKEND", "keyfile");
    qputenv("XDG_CONFIG_HOME", configHome_.path().toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + configHome_.filePath("no-bus").toUtf8());
    if (get(kProxy, "mode").isEmpty()) QFAIL("gsettings and gsettings-desktop-schemas are needed");
    if (kde("ProxyType") != kUnset) QFAIL("kreadconfig5 (package libkf5config-bin) is needed");
  }

  void init() {
    QDir(configHome_.path()).removeRecursively();
    project_ = std::make_unique<QTemporaryDir>();
    RecordingLog::install();
  }

  void pacModePointsGnomeAtThePacFileAndPutsTheUsersProxyBack() {
    userHasAManualProxy();
    QVERIFY(test::waitFor(pac().setPacProxy("http://127.0.0.1:8080/pac")));
    QCOMPARE(get(kProxy, "mode"), QString("'auto'"));
    QCOMPARE(get(kProxy, "autoconfig-url"), QString("'http://127.0.0.1:8080/pac'"));
    QVERIFY(QFile::exists(backupFile()));

    // Switched off by a use case built after a restart.
    QVERIFY(test::waitFor(pac().removePacProxy()));
    expectTheUsersManualProxy();
  }

  void systemProxyModeSetsEveryProtocolAndPutsTheUsersPacBack() {
    set(kProxy, "autoconfig-url", "http://corp.example/proxy.pac");
    set(kProxy, "mode", "auto");
    const QString before = gsettings({"list-recursively", kProxy});
    SystemProxyUseCase proxy = systemProxy();
    QVERIFY(test::waitFor(proxy.setSystemProxy(54321)));
    QCOMPARE(get(kProxy, "mode"), QString("'manual'"));
    for (const QString protocol : {"http", "https", "ftp", "socks"}) {
      QCOMPARE(get(kProxy + "." + protocol, "host"), QString("'127.0.0.1'"));
      QCOMPARE(get(kProxy + "." + protocol, "port"), QString("54321"));
    }
    // In "auto" mode no exceptions are taken over; none were remembered.
    QCOMPARE(get(kProxy, "ignore-hosts"), QString("@as []"));

    QVERIFY(test::waitFor(proxy.removeSystemProxy()));
    QCOMPARE(get(kProxy, "mode"), QString("'auto'"));
    QCOMPARE(get(kProxy, "autoconfig-url"), QString("'http://corp.example/proxy.pac'"));
    QCOMPARE(get(kProxy, "ignore-hosts"), QString("['localhost', '127.0.0.0/8', '::1']"));
    QCOMPARE(gsettings({"list-recursively", kProxy}), before);
    QVERIFY(!QFile::exists(backupFile()));
  }

  void theUsersExceptionsStayWhileTheProxyIsOn() {
    userHasAManualProxy();
    QVERIFY(test::waitFor(systemProxy().setSystemProxy(54321)));
    QCOMPARE(get(kProxy, "ignore-hosts"), QString("['localhost', '*.corp.example']"));
    set(kProxy, "ignore-hosts", "@as []");
    QVERIFY(test::waitFor(systemProxy().setSystemProxy(54322)));
    QCOMPARE(get(kProxy, "ignore-hosts"), QString("@as []"));
    QCOMPARE(get(kProxy + ".https", "port"), QString("54322"));

    // The record kept is the user's, from before the first switch.
    QVERIFY(test::waitFor(systemProxy().removeSystemProxy()));
    expectTheUsersManualProxy();
  }

  void withoutARecordSwitchingOffTurnsTheProxyOff() {
    userHasAManualProxy();
    QVERIFY(test::waitFor(pac().setPacProxy("http://127.0.0.1:80/pac")));
    QVERIFY(QFile::remove(backupFile()));
    QVERIFY(test::waitFor(pac().removePacProxy()));
    QCOMPARE(get(kProxy, "mode"), QString("'none'"));
    QVERIFY(test::waitFor(systemProxy().removeSystemProxy()));
    QCOMPARE(get(kProxy, "mode"), QString("'none'"));
  }

  void aDamagedRecordIsDropped() {
    QFile damaged(backupFile());
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("{not json");
    damaged.close();
    set(kProxy, "mode", "manual");
    QVERIFY(test::waitFor(systemProxy().removeSystemProxy()));
    QCOMPARE(get(kProxy, "mode"), QString("'none'"));
    QVERIFY(!QFile::exists(backupFile()));
  }

  void plasmaPacModeSetsBothDesktopsAndPutsTheUsersProxiesBack() {
    userHasAManualProxy();
    userHasAPlasmaProxy();
    QVERIFY(test::waitFor(pac(DesktopKind::kde).setPacProxy("http://127.0.0.1:8080/pac")));
    QCOMPARE(kde("ProxyType"), QString("2"));
    QCOMPARE(kde("Proxy Config Script"), QString("http://127.0.0.1:8080/pac"));
    QCOMPARE(get(kProxy, "mode"), QString("'auto'"));
    QCOMPARE(get(kProxy, "autoconfig-url"), QString("'http://127.0.0.1:8080/pac'"));

    // Switched off by a use case built after a restart.
    QVERIFY(test::waitFor(pac(DesktopKind::kde).removePacProxy()));
    expectTheUsersPlasmaProxy();
    expectTheUsersManualProxy();
  }

  void plasmaSystemProxyModeSetsBothDesktopsAndPutsTheUsersProxiesBack() {
    userHasAManualProxy();
    userHasAPlasmaProxy();
    SystemProxyUseCase proxy = systemProxy(DesktopKind::kde);
    QVERIFY(test::waitFor(proxy.setSystemProxy(54321)));
    QVERIFY(test::waitFor(proxy.setSystemProxy(54322)));
    QCOMPARE(kde("ProxyType"), QString("1"));
    QCOMPARE(kde("httpProxy"), QString("http://127.0.0.1 54322"));
    QCOMPARE(kde("httpsProxy"), QString("http://127.0.0.1 54322"));
    QCOMPARE(kde("NoProxyFor"), QString("*.corp.example,localhost,127.0.0.1,::1"));
    QCOMPARE(kde("ReversedException"), QString("false"));
    QCOMPARE(get(kProxy, "mode"), QString("'manual'"));
    QCOMPARE(get(kProxy + ".https", "host"), QString("'127.0.0.1'"));
    QCOMPARE(get(kProxy + ".https", "port"), QString("54322"));

    // The record kept is the user's, from before the first switch.
    QVERIFY(test::waitFor(proxy.removeSystemProxy()));
    expectTheUsersPlasmaProxy();
    expectTheUsersManualProxy();
  }

  void withoutARecordSwitchingOffTurnsPlasmasProxyOff() {
    userHasAPlasmaProxy();
    QVERIFY(test::waitFor(systemProxy(DesktopKind::kde).setSystemProxy(54321)));
    QVERIFY(QFile::remove(backupFile()));
    QVERIFY(test::waitFor(systemProxy(DesktopKind::kde).removeSystemProxy()));
    QCOMPARE(kde("ProxyType"), QString("0"));
    QCOMPARE(get(kProxy, "mode"), QString("'none'"));
  }

  void aRecordMadeOffPlasmaLeavesPlasmasSettingsAlone() {
    userHasAManualProxy();
    userHasAPlasmaProxy();
    QVERIFY(test::waitFor(pac().setPacProxy("http://127.0.0.1:8080/pac")));
    QCOMPARE(get(kProxy, "mode"), QString("'auto'"));
    QCOMPARE(kde("ProxyType"), QString("1"));
    QVERIFY(test::waitFor(pac(DesktopKind::kde).removePacProxy()));
    expectTheUsersPlasmaProxy();
    expectTheUsersManualProxy();
  }
};

QTEST_GUILESS_MAIN(ProxySwitchTest)
#include "ProxySwitchTest.moc"
