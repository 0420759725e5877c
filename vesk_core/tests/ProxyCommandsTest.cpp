// The macOS and Windows PAC and system-proxy commands, recorded: the exact
// scripts and registry writes, and the user's earlier settings put back
// from the record file, also by a new service after a restart.
#include <QtTest>

#include "Infrastructure/pac_proxy/PACService.h"
#include "Infrastructure/pac_proxy/platform/MacPACService.h"
#include "Infrastructure/pac_proxy/platform/WinPACService.h"
#include "Infrastructure/system_proxy/SystemProxyService.h"
#include "Infrastructure/system_proxy/platform/MacProxySettings.h"
#include "Infrastructure/system_proxy/platform/SystemProxyMacImpl.h"
#include "Infrastructure/system_proxy/platform/SystemProxyWindowsImpl.h"
#include "Infrastructure/system_proxy/platform/WindowsProxySettings.h"
#include "RecordingShellRunner.h"
#include "ServiceLogRecorder.h"
#include "WaitFor.h"

namespace {

const QString kListing = QStringLiteral(
    "An asterisk (*) denotes that a network service is disabled.\n"
    "Wi-Fi\n*Thunderbolt Bridge\nUSB 10/100 LAN\n");
const QString kKey = QStringLiteral(
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");
const QString kOverride = QStringLiteral(
    "localhost;127.*;10.*;172.16.*;172.17.*;172.18.*;172.19.*;172.20.*;172.21.*;172.22.*;172.23.*;"
    "172.24.*;172.25.*;172.26.*;172.27.*;172.28.*;172.29.*;172.30.*;172.31.*;192.168.*");

QStringList shell(const QString &script) {
  return {"/bin/sh", "-c", script};
}

QStringList regAdd(const QString &name, const QString &type, const QString &data) {
  return {"reg", "add", kKey, "/v", name, "/t", type, "/d", data, "/f"};
}

}  // namespace

class ProxyCommandsTest : public QObject {
  Q_OBJECT

  QTemporaryDir directory_;
  QString backupFile_;
  std::shared_ptr<RecordingShellRunner> runner_;

  std::shared_ptr<ProxySettingsBackup> macBackup() {
    return std::make_shared<ProxySettingsBackup>(backupFile_,
                                                 std::make_shared<MacProxySettings>(runner_));
  }
  std::shared_ptr<ProxySettingsBackup> windowsBackup() {
    return std::make_shared<ProxySettingsBackup>(backupFile_,
                                                 std::make_shared<WindowsProxySettings>(runner_));
  }

  // A Mac whose Wi-Fi has a PAC address and a web proxy of the user's.
  void answerMacSettings() {
    runner_->answer(shell("networksetup -listallnetworkservices"), kListing);
    runner_->answer({"networksetup", "-getautoproxyurl", "Wi-Fi"},
                    "URL: http://corp.example/proxy.pac\nEnabled: Yes\n");
    runner_->answer({"networksetup", "-getwebproxy", "Wi-Fi"},
                    "Enabled: Yes\nServer: proxy.corp.example\nPort: 3128\n"
                    "Authenticated Proxy Enabled: 0\n");
    runner_->answer({"networksetup", "-getsecurewebproxy"},
                    "Enabled: No\nServer: \nPort: 0\nAuthenticated Proxy Enabled: 0\n");
    runner_->answer({"networksetup", "-getautoproxyurl"}, "URL: (null)\nEnabled: No\n");
    runner_->answer({"networksetup", "-getwebproxy"},
                    "Enabled: No\nServer: \nPort: 0\nAuthenticated Proxy Enabled: 0\n");
  }

  QList<QStringList> macReads() {
    QList<QStringList> reads{shell("networksetup -listallnetworkservices")};
    for (const QString service : {"Wi-Fi", "USB 10/100 LAN"}) {
      reads << QStringList{"networksetup", "-getautoproxyurl", service}
            << QStringList{"networksetup", "-getwebproxy", service}
            << QStringList{"networksetup", "-getsecurewebproxy", service};
    }
    return reads;
  }

  const QString macRestore = QStringLiteral(
      "networksetup -setautoproxyurl \"Wi-Fi\" \"http://corp.example/proxy.pac\"\n"
      "networksetup -setautoproxystate \"Wi-Fi\" on\n"
      "networksetup -setwebproxy \"Wi-Fi\" \"proxy.corp.example\" \"3128\"\n"
      "networksetup -setwebproxystate \"Wi-Fi\" on\n"
      "networksetup -setsecurewebproxystate \"Wi-Fi\" off\n"
      "networksetup -setautoproxystate \"USB 10/100 LAN\" off\n"
      "networksetup -setwebproxystate \"USB 10/100 LAN\" off\n"
      "networksetup -setsecurewebproxystate \"USB 10/100 LAN\" off");

 private slots:
  void init() {
    backupFile_ = directory_.filePath("proxy_settings_backup.json");
    QFile::remove(backupFile_);
    runner_ = std::make_shared<RecordingShellRunner>();
  }

  void macPacSetsEveryServiceAndPutsTheUsersBack() {
    answerMacSettings();
    ServiceLogRecorder log;
    MacPACService pac(runner_, macBackup());
    QVERIFY(test::waitFor(pac.setPACProxy("http://127.0.0.1:8080/pac")));
    const QString script =
        "networksetup -setautoproxyurl \"Wi-Fi\" \"http://127.0.0.1:8080/pac\"\n"
        "networksetup -setautoproxyurl \"*Thunderbolt Bridge\" \"http://127.0.0.1:8080/pac\"\n"
        "networksetup -setautoproxyurl \"USB 10/100 LAN\" \"http://127.0.0.1:8080/pac\"";
    QCOMPARE(runner_->words(), QList<QStringList>{shell("networksetup -listallnetworkservices")} +
                                   macReads() + QList<QStringList>{shell(script)});
    QVERIFY(log.has("setSystemProxy resultOut: An asterisk"));
    QVERIFY(log.messages.contains("setSystemProxy script: " + script));
    QVERIFY(log.has("setSystemProxy result: "));
    QVERIFY(QFile::exists(backupFile_));

    // A restart: a new service finds the record and puts it back.
    runner_->commands.clear();
    MacPACService afterRestart(runner_, macBackup());
    QVERIFY(test::waitFor(afterRestart.removePACProxy()));
    QCOMPARE(runner_->words(), QList<QStringList>{shell(macRestore)});
    QVERIFY(!QFile::exists(backupFile_));
  }

  void macPacWithoutARecordSwitchesOffWhatItChanged() {
    runner_->answer(shell("networksetup -listallnetworkservices"), kListing);
    runner_->answer({"networksetup"}, "", 4);  // the settings cannot be read
    MacPACService pac(runner_, macBackup());
    ServiceLogRecorder log;
    QVERIFY(test::waitFor(pac.setPACProxy("http://127.0.0.1:80/pac")));
    QVERIFY(!QFile::exists(backupFile_));
    QVERIFY(log.has("the proxy settings could not be recorded before the change"));
    runner_->commands.clear();
    QVERIFY(test::waitFor(pac.removePACProxy()));
    QCOMPARE(runner_->words(), QList<QStringList>{shell(
                                   "networksetup -setautoproxystate \"Wi-Fi\" off\n"
                                   "networksetup -setautoproxystate \"*Thunderbolt Bridge\" off\n"
                                   "networksetup -setautoproxystate \"USB 10/100 LAN\" off")});
  }

  void macSystemProxyFourLinesPerService() {
    answerMacSettings();
    SystemProxyMacImpl proxy(runner_, macBackup());
    QVERIFY(test::waitFor(proxy.setSystemProxy("127.0.0.1", 54321)));
    QString script;
    for (const QString service : {"Wi-Fi", "*Thunderbolt Bridge", "USB 10/100 LAN"}) {
      script += "networksetup -setwebproxy \"" + service + "\" \"127.0.0.1\" \"54321\"\n" +
                "networksetup -setsecurewebproxy \"" + service + "\" \"127.0.0.1\" \"54321\"\n" +
                "networksetup -setwebproxystate \"" + service + "\" \"on\"\n" +
                "networksetup -setsecurewebproxystate \"" + service + "\" \"on\"\n";
    }
    script.chop(1);
    QCOMPARE(runner_->words().last(), shell(script));
    runner_->commands.clear();
    QVERIFY(test::waitFor(proxy.removeSystemProxy()));
    QCOMPARE(runner_->words(), QList<QStringList>{shell(macRestore)});

    // No record left: both proxies off on the services changed last.
    runner_->commands.clear();
    QVERIFY(test::waitFor(proxy.removeSystemProxy()));
    QVERIFY(runner_->words().first()[2].startsWith(
        "networksetup -setwebproxystate \"Wi-Fi\" off\n"
        "networksetup -setsecurewebproxystate \"Wi-Fi\" off\n"));
  }

  void macServiceNamesCannotBreakTheScript() {
    runner_->answer(shell("networksetup -listallnetworkservices"),
                    "Wi-Fi \"$(touch pwned)\" `id` \\\n");
    runner_->answer({"networksetup"}, "", 4);
    MacPACService pac(runner_, macBackup());
    QVERIFY(test::waitFor(pac.setPACProxy("http://127.0.0.1:80/pac")));
    QCOMPARE(runner_->words().last()[2],
             QString("networksetup -setautoproxyurl \"Wi-Fi \\\"\\$(touch pwned)\\\" \\`id\\` "
                     "\\\\\" \"http://127.0.0.1:80/pac\""));
  }

  void macFailureAnswersFalse() {
    runner_->answer(shell("networksetup -listallnetworkservices"), "", 1);
    ServiceLogRecorder log;
    QVERIFY(!test::waitFor(MacPACService(runner_, macBackup()).setPACProxy("http://x/pac")));
    QVERIFY(
        !test::waitFor(SystemProxyMacImpl(runner_, macBackup()).setSystemProxy("127.0.0.1", 1)));
    QVERIFY(log.has("setPACProxy: "));
    QVERIFY(log.has("setSystemProxy: "));
  }

  void windowsPacWritesAutoConfigUrlAndPutsTheUsersBack() {
    runner_->answer({"reg", "query"},
                    "\r\nHKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet "
                    "Settings\r\n    DisableCachingOfSSLPages    REG_DWORD    0x0\r\n"
                    "    ProxyEnable    REG_DWORD    0x1\r\n"
                    "    ProxyServer    REG_SZ    proxy.corp.example:3128\r\n"
                    "    ProxyOverride    REG_SZ    <local>;*.corp.example\r\n\r\n"
                    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet "
                    "Settings\\5.0\r\n");
    WinPACService pac(runner_, windowsBackup());
    QVERIFY(test::waitFor(pac.setPACProxy("http://127.0.0.1:8080/pac")));
    QCOMPARE(runner_->words(),
             (QList<QStringList>{{"reg", "query", kKey},
                                 regAdd("AutoConfigURL", "REG_SZ", "http://127.0.0.1:8080/pac")}));
    runner_->commands.clear();
    QVERIFY(test::waitFor(WinPACService(runner_, windowsBackup()).removePACProxy()));
    QCOMPARE(runner_->words(),
             (QList<QStringList>{{"reg", "delete", kKey, "/v", "AutoConfigURL", "/f"},
                                 regAdd("ProxyEnable", "REG_DWORD", "1"),
                                 regAdd("ProxyServer", "REG_SZ", "proxy.corp.example:3128"),
                                 regAdd("ProxyOverride", "REG_SZ", "<local>;*.corp.example")}));
    QVERIFY(!QFile::exists(backupFile_));
  }

  void windowsWithoutARecord() {
    runner_->answer({"reg", "query"}, "", 1);
    WinPACService pac(runner_, windowsBackup());
    QVERIFY(test::waitFor(pac.setPACProxy("http://127.0.0.1:80/pac")));
    QVERIFY(test::waitFor(pac.removePACProxy()));
    SystemProxyWindowsImpl proxy(runner_, windowsBackup());
    QVERIFY(test::waitFor(proxy.setSystemProxy("127.0.0.1", 54321)));
    QVERIFY(test::waitFor(proxy.removeSystemProxy()));
    const QStringList query{"reg", "query", kKey};
    QCOMPARE(
        runner_->words(),
        (QList<QStringList>{
            query, regAdd("AutoConfigURL", "REG_SZ", "http://127.0.0.1:80/pac"),
            regAdd("AutoConfigURL", "REG_SZ", ""), query, regAdd("ProxyEnable", "REG_DWORD", "1"),
            regAdd("ProxyServer", "REG_SZ", "127.0.0.1:54321"),
            regAdd("ProxyOverride", "REG_SZ", kOverride), regAdd("ProxyEnable", "REG_DWORD", "0"),
            regAdd("ProxyServer", "REG_SZ", ":0"), regAdd("ProxyOverride", "REG_SZ", kOverride)}));
  }

  void windowsFailureAnswersFalse() {
    runner_->answer({"reg", "add"}, "", 1);
    QVERIFY(!test::waitFor(WinPACService(runner_, windowsBackup()).setPACProxy("http://x/pac")));
    QVERIFY(
        !test::waitFor(SystemProxyWindowsImpl(runner_, windowsBackup()).switchProxy(true, "h", 1)));
  }

  void withoutAPlatformNothingChanges() {
    QVERIFY(!test::waitFor(PACService(nullptr).setPACProxy("http://x/pac")));
    QVERIFY(!test::waitFor(PACService(nullptr).removePACProxy()));
    QVERIFY(!test::waitFor(SystemProxyService(nullptr).setSystemProxy("127.0.0.1", 1)));
    QVERIFY(!test::waitFor(SystemProxyService(nullptr).removeSystemProxy()));
    SystemProxyService windows(std::make_unique<SystemProxyWindowsImpl>(runner_, windowsBackup()));
    QVERIFY(test::waitFor(windows.setSystemProxy("127.0.0.1", 1)));
  }
};

QTEST_GUILESS_MAIN(ProxyCommandsTest)
#include "ProxyCommandsTest.moc"
