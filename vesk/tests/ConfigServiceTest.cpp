// The configuration server client against a local HTTPS server with a test CA.
#include <QtTest>

#include "JsonText.h"
#include "RecordingLog.h"
#include "TestHttpsServer.h"
#include "WaitFor.h"
#include "service/ConfigService.h"

namespace {

const QByteArray kAppcast = jsonText(
    "<?xml version='1.0' encoding='utf-8'?>\n"
    "<rss version='2.0' xmlns:sparkle='http://www.andymatuschak.org/xml-namespaces/sparkle'>\n"
    "  <channel>\n"
    "    <item>\n"
    "      <title>2.0.0</title>\n"
    "      <sparkle:releaseNotesLink>%1/notes-windows.html</sparkle:releaseNotesLink>\n"
    "      <enclosure url='https://dl.example/velkor-2.0.0.exe' sparkle:version='2.0.0' "
    "sparkle:os='windows'/>\n"
    "    </item>\n"
    "    <item>\n"
    "      <title>1.9.0</title>\n"
    "      <sparkle:releaseNotesLink>\n"
    "        %1/notes-macos.html\n"
    "      </sparkle:releaseNotesLink>\n"
    "      <enclosure url='https://dl.example/velkor-1.9.0.dmg' sparkle:version='1.9.0' "
    "sparkle:os='macos'/>\n"
    "    </item>\n"
    "  </channel>\n"
    "</rss>");

}  // namespace

class ConfigServiceTest : public QObject {
  Q_OBJECT

  TestHttpsServer server_;
  std::shared_ptr<QNetworkAccessManager> network_ = std::make_shared<QNetworkAccessManager>();

  ConfigService serviceFor(const QUrl &base, const QString &os = "macos") {
    return ConfigService(network_, base, ":/assets/config/data.json", os);
  }

  QString configErrorFrom(const QUrl &base) {
    try {
      auto service = serviceFor(base);
      test::waitFor(service.getConfig());
    } catch (const OfficialConfigError &error) {
      return QString::fromUtf8(error.what());
    }
    return {};
  }

 private slots:
  void initTestCase() { server_.trustInThisProcess(); }

  void fetchesTheOfficialConfiguration() {
    server_.answer(
        "/base/config/data.json",
        {jsonText("{'data': [{'host': 'steamcommunity.com', 'target': 'https://1.2.3.4/'}],\n"
                  "                        'scripts': null}")});
    QUrl base = server_.baseUrl();
    base.setPath("/base/");
    auto service = serviceFor(base);
    const Config config = test::waitFor(service.getConfig());
    QCOMPARE(config.data->size(), 1);
    QVERIFY(config.data->first().target == QStringLiteral("https://1.2.3.4/"));
    QVERIFY(!config.scripts.has_value());
  }

  void failuresNameTheServerAndTheCause_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");
    QTest::newRow("not JSON") << "/bad" << QByteArray("<html>") << "is not a JSON object";
    QTest::newRow("JSON list") << "/list" << QByteArray("[]") << "found another JSON value";
    QTest::newRow("port as a number") << "/number" << (jsonText("{'data': [{'port': 443}]}"))
                                      << "data[0].port must be a text, found a number";
    QTest::newRow("missing") << "/missing" << QByteArray() << "failed:";
  }
  void failuresNameTheServerAndTheCause() {
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    if (!body.isEmpty()) server_.answer(path + "/config/data.json", {body});
    QUrl base = server_.baseUrl();
    base.setPath(path);
    const QString message = configErrorFrom(base);
    QVERIFY2(message.contains(error), qPrintable(message));
    QVERIFY2(message.contains(base.toDisplayString()), qPrintable(message));
  }

  void refusesAServerItCannotVerify() {
    TestHttpsServer untrusted;
    untrusted.answer("/config/data.json", {jsonText("{'data': []}")});
    const QString message = configErrorFrom(untrusted.baseUrl());
    QVERIFY2(!message.isEmpty(), "an unverified certificate must fail the fetch");
    QCOMPARE(untrusted.requestsFor("/config/data.json"), 0);
  }

  void readsTheBundledConfigurationWithoutAServer() {
    auto service = serviceFor(QUrl());
    const Config config = test::waitFor(service.getConfig());
    QVERIFY(config.data->size() > 5);
    bool hasCommunity = false;
    for (const Data &domain : *config.data) {
      QVERIFY(domain.target == "https://" + domain.host.value_or("?") + "/");
      hasCommunity = hasCommunity || domain.host == QStringLiteral("steamcommunity.com");
    }
    QVERIFY(hasCommunity);
    QVERIFY(config.scripts.value_or(QList<ScriptsData>()).isEmpty());
  }

  void picksThisPlatformsReleaseFromTheFeed() {
    server_.answer("/appcast.xml",
                   {QString::fromUtf8(kAppcast).arg(server_.baseUrl().toString()).toUtf8(),
                    "application/xml; charset=utf-8"});
    server_.answer(
        "/notes-macos.html",
        {"<html><body><p>更快的社区</p><div><p>Fixes</p></div></body></html>", "text/html"});
    auto mac = serviceFor(server_.baseUrl(), "macos");
    const VersionInfo info = test::waitFor(mac.getVersionInfo());
    QCOMPARE(info.version, QStringLiteral("1.9.0"));
    QCOMPARE(info.url, QStringLiteral("https://dl.example/velkor-1.9.0.dmg"));
    QCOMPARE(info.releaseNotes, QStringLiteral("更快的社区\nFixes\n"));

    auto other = serviceFor(server_.baseUrl(), "linux");
    const VersionInfo none = test::waitFor(other.getVersionInfo());
    QVERIFY(none.version.isEmpty() && none.url.isEmpty() && none.releaseNotes.isEmpty());
  }

  void downloadsGiveTheEmptyTextOnFailure() {
    server_.answer("/scripts/a.js", {"console.log('a');", "text/javascript"});
    const auto log = RecordingLog::install();
    auto service = serviceFor(server_.baseUrl());
    QCOMPARE(
        test::waitFor(service.downLoadJsContent(server_.baseUrl().toString() + "/scripts/a.js")),
        QStringLiteral("console.log('a');"));
    QCOMPARE(test::waitFor(service.downLoadJsContent("not a url")), QString());
    QVERIFY(log->has(QStringLiteral("读取js文件内容报错")));
    QCOMPARE(test::waitFor(service.downLoadJsContent(server_.baseUrl().toString() + "/none.js")),
             QString());
  }
};

QTEST_GUILESS_MAIN(ConfigServiceTest)
#include "ConfigServiceTest.moc"
