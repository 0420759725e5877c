// Settings come from defaults, then settings.json, then the environment.
#include <QtTest>

#include "JsonText.h"
#include "service/Settings.h"

class SettingsTest : public QObject {
  Q_OBJECT

  QTemporaryDir project_;

  QProcessEnvironment environment(std::initializer_list<std::pair<QString, QString>> values) {
    QProcessEnvironment environment;
    environment.insert("VELKOR_PROJECT_DIR", project_.path());
    for (const auto &[name, value] : values) environment.insert(name, value);
    return environment;
  }

  void writeFile(const QByteArray &content) {
    QFile file(project_.filePath("settings.json"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
  }

  QString errorOf(const QProcessEnvironment &environment) {
    try {
      Settings::load(environment, "/nowhere");
    } catch (const SettingsError &error) {
      return QString::fromUtf8(error.what());
    }
    return {};
  }

 private slots:
  void cleanup() { QFile::remove(project_.filePath("settings.json")); }

  void defaultsApplyWithoutFileOrEnvironment() {
    const Settings settings = Settings::load(QProcessEnvironment(), "/home/u/Documents/Velkor");
    QCOMPARE(settings.projectDirectory, QStringLiteral("/home/u/Documents/Velkor"));
    QCOMPARE(settings.localServiceHost, QStringLiteral("velkor.test"));
    QVERIFY(settings.configServer.isEmpty());
    QVERIFY(settings.vendorApi.isEmpty());
    QVERIFY(settings.website.isEmpty());
    QCOMPARE(settings.hostsFile, QStringLiteral("/etc/hosts"));
  }

  void theEnvironmentOverridesTheFile() {
    writeFile(
        jsonText("{'configServer': 'https://file.example/', 'localServiceHost': 'file.test', "
                 "'hostsFile': '/tmp/file-hosts'}"));
    const Settings fromFile = Settings::load(environment({}), "/nowhere");
    QCOMPARE(fromFile.projectDirectory, project_.path());
    QCOMPARE(fromFile.configServer, QUrl("https://file.example/"));
    QCOMPARE(fromFile.localServiceHost, QStringLiteral("file.test"));
    QCOMPARE(fromFile.hostsFile, QStringLiteral("/tmp/file-hosts"));

    const Settings fromEnvironment =
        Settings::load(environment({{"VELKOR_CONFIG_SERVER", "https://env.example:8443"},
                                    {"VELKOR_VENDOR_API", "https://stats.example"},
                                    {"VELKOR_WEBSITE", "https://www.example/"},
                                    {"VELKOR_HOSTS_FILE", "/tmp/env-hosts"}}),
                       "/nowhere");
    QCOMPARE(fromEnvironment.configServer, QUrl("https://env.example:8443"));
    QCOMPARE(fromEnvironment.localServiceHost, QStringLiteral("file.test"));
    QCOMPARE(fromEnvironment.vendorApi, QUrl("https://stats.example"));
    // Without its trailing "/", so that "/help" can follow.
    QCOMPARE(fromEnvironment.website, QStringLiteral("https://www.example"));
    QCOMPARE(fromEnvironment.hostsFile, QStringLiteral("/tmp/env-hosts"));
  }

  void flagsReadAsYesOrNo() {
    QVERIFY(!Settings::load(environment({}), "/nowhere").dynamicPorts);
    writeFile(jsonText("{'dynamicPorts': true}"));
    QVERIFY(Settings::load(environment({}), "/nowhere").dynamicPorts);
    QVERIFY(!Settings::load(environment({{"VELKOR_DYNAMIC_PORTS", "0"}}), "/nowhere").dynamicPorts);
    QVERIFY(
        Settings::load(environment({{"VELKOR_DYNAMIC_PORTS", "yes"}}), "/nowhere").dynamicPorts);
    QVERIFY(errorOf(environment({{"VELKOR_DYNAMIC_PORTS", "sometimes"}}))
                .contains("VELKOR_DYNAMIC_PORTS must be 1 or 0"));
  }

  void theDesktopComesFromXdgCurrentDesktop() {
    QCOMPARE(Settings::load(environment({}), "/nowhere").desktop, DesktopKind::other);
    QCOMPARE(Settings::load(environment({{"XDG_CURRENT_DESKTOP", "KDE"}}), "/nowhere").desktop,
             DesktopKind::kde);
  }

  void badValuesSayWhatIsWrong_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("error");
    QTest::newRow("plain http server") << QByteArray() << "VELKOR_CONFIG_SERVER"
                                       << "http://config.example"
                                       << "VELKOR_CONFIG_SERVER must be an https:// address";
    QTest::newRow("no host") << QByteArray() << "VELKOR_VENDOR_API"
                             << "https://"
                             << "VELKOR_VENDOR_API must be an https:// address";
    QTest::newRow("host with a space")
        << QByteArray() << "VELKOR_LOCAL_SERVICE_HOST"
        << "velkor test"
        << "VELKOR_LOCAL_SERVICE_HOST must be a host name such as velkor.test";
    QTest::newRow("file not JSON") << QByteArray("{oops") << ""
                                   << ""
                                   << "settings.json is not a JSON object";
    QTest::newRow("unknown key in file")
        << (jsonText("{'configServr': 'https://x'}")) << ""
        << ""
        << "unknown setting \"configServr\"; the settings are configServer, localServiceHost, "
           "vendorApi, website, hostsFile, dynamicPorts";
    QTest::newRow("number in file") << (jsonText("{'localServiceHost': 5}")) << ""
                                    << ""
                                    << "\"localServiceHost\" must be a text";
    QTest::newRow("bad value from file")
        << (jsonText("{'configServer': 'ftp://x'}")) << ""
        << ""
        << "settings.json:configServer must be an https:// address";
  }
  void badValuesSayWhatIsWrong() {
    QFETCH(QByteArray, file);
    QFETCH(QString, variable);
    QFETCH(QString, value);
    QFETCH(QString, error);
    if (!file.isEmpty()) writeFile(file);
    QProcessEnvironment env = environment({});
    if (!variable.isEmpty()) env.insert(variable, value);
    const QString message = errorOf(env);
    QVERIFY2(message.contains(error), qPrintable(message));
  }

  void theEngineSeesTheLocalServiceHost() {
    writeFile(jsonText("{'localServiceHost': 'mine.test'}"));
    Settings::load(environment({}), "/nowhere").shareWithEngine();
    QCOMPARE(qgetenv("VELKOR_LOCAL_SERVICE_HOST"), QByteArray("mine.test"));
  }
};

QTEST_GUILESS_MAIN(SettingsTest)
#include "SettingsTest.moc"
