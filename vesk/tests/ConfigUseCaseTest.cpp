// The configuration check in a temporary project directory, with the real
// engine making the certificates and a local HTTPS server as the
// configuration server.
#include <QtTest>

#include "CertificateMaker.h"
#include "JsonText.h"
#include "RecordingLog.h"
#include "TestFiles.h"
#include "TestHttpsServer.h"
#include "WaitFor.h"
#include "engine/EngineClient.h"
#include "service/ConfigService.h"
#include "service/PathService.h"
#include "usecase/CertificateUseCase.h"
#include "usecase/ConfigUseCase.h"
#include "utils/FileDigest.h"

namespace {

using test::readAll;
using test::writeAll;

const QString kLocalHost = QStringLiteral("velkor.test");

QStringList namesIn(const QString &certificatePath) {
  const auto certificates = QSslCertificate::fromPath(certificatePath);
  return certificates.isEmpty() ? QStringList()
                                : certificates.first().subjectAlternativeNames().values();
}

// Whether a certificate names every host (it names its issuer too).
bool covers(const QStringList &names, const QStringList &hosts) {
  for (const QString &host : hosts) {
    if (!names.contains(host)) return false;
  }
  return true;
}

QStringList hostsOf(const VeskConfig &config) {
  QStringList hosts;
  for (const Proxy &proxy : config.proxies.value_or(QList<Proxy>())) {
    hosts.append(proxy.host.value_or(""));
  }
  return hosts;
}

}  // namespace

class ConfigUseCaseTest : public QObject {
  Q_OBJECT

  TestHttpsServer server_;
  std::shared_ptr<QNetworkAccessManager> network_ = std::make_shared<QNetworkAccessManager>();
  std::unique_ptr<QTemporaryDir> project_;
  std::shared_ptr<PathService> paths_;
  std::shared_ptr<RecordingLog> log_;

  std::unique_ptr<ConfigUseCase> makeUseCase(const QString &version = "1.0.0") {
    auto service = std::make_shared<ConfigService>(network_, server_.baseUrl(), QString(), "macos");
    return std::make_unique<ConfigUseCase>(service, paths_, certificateMaker(paths_), kLocalHost,
                                           version);
  }

  void serveOfficial(const QByteArray &json) { server_.answer("/config/data.json", {json}); }

  QString path(const QString &name) const { return project_->filePath(name); }

 private slots:
  void initTestCase() { server_.trustInThisProcess(); }

  void init() {
    project_ = std::make_unique<QTemporaryDir>();
    paths_ = std::make_shared<PathService>(project_->path(), '/', "");
    log_ = RecordingLog::install();
    serveOfficial(
        jsonText("{'data': [\n"
                 "        {'host': 'steamcommunity.com', 'target': 'https://10.0.0.1/'},\n"
                 "        {'host': 'store.steampowered.com', 'target': 'https://10.0.0.2/'}]}"));
  }

  void aNewInstallationGetsTheOfficialConfiguration() {
    auto useCase = makeUseCase();
    const VeskConfig config = test::waitFor(useCase->getVeskConfig());
    QCOMPARE(hostsOf(config),
             (QStringList{"steamcommunity.com", "store.steampowered.com", kLocalHost}));
    QVERIFY(config.proxies->last().forward == QStringLiteral("http://127.0.0.1/"));
    QVERIFY(config.mitmPortPath == path("mitm_port"));
    // Later calls get the same cached configuration, whole.
    for (int call = 0; call < 2; ++call) QCOMPARE(test::waitFor(useCase->getVeskConfig()), config);
    QCOMPARE(readAll(path("user_config.yaml")), QByteArray("proxies:\ncert:\nscripts:\n"));
    QVERIFY(readAll(path("config.yaml")).contains("  - host: steamcommunity.com\n"));
    // The root and a server certificate for every host, local service included.
    QVERIFY(covers(namesIn(path("certificates/server_crt.crt")), hostsOf(config)));
    QCOMPARE(QFile::permissions(path("certificates/root.key")) & 0x0077,
             QFileDevice::Permissions());
  }

  void aCallDuringABuildWaitsForItsCertificate() {
    auto useCase = makeUseCase();
    const int fetches = server_.requestsFor("/config/data.json");
    QStringList namesSeen;
    const auto read = [&]() -> QCoro::Task<> {
      co_await useCase->getVeskConfig();
      namesSeen = namesIn(path("certificates/server_crt.crt"));
    };
    // The second call comes while the first fetches and signs.
    QCoro::Task<VeskConfig> first = useCase->getVeskConfig();
    QCoro::Task<> second = read();
    const VeskConfig config = test::waitFor(std::move(first));
    test::waitFor(std::move(second));
    QVERIFY(covers(namesSeen, hostsOf(config)));
    QCOMPARE(server_.requestsFor("/config/data.json"), fetches + 1);
  }

  void aCertificateIsRemadeOnlyWhenAHostIsMissing() {
    auto useCase = makeUseCase();
    // A certificate of an earlier version that lacks the local service host.
    const QString certificate = paths_->getCertificatePath();
    test::waitFor(
        certificateMaker(paths_)->generateCert({"steamcommunity.com", "store.steampowered.com"},
                                               paths_->getCertificateKeyPath(), certificate));
    test::waitFor(useCase->getVeskConfig());
    QVERIFY(namesIn(certificate).contains(kLocalHost));

    const QByteArray covering = readAll(certificate);
    useCase->cleanVeskConfig();
    test::waitFor(useCase->getVeskConfig());
    QCOMPARE(readAll(certificate), covering);
  }

  void aUserProxyIsPickedUpOnceWithItsOwnCertificate() {
    auto useCase = makeUseCase();
    test::waitFor(useCase->getVeskConfig());
    writeAll(path("user_config.yaml"),
             "proxies:\n  - host: my.example\n    forward: https://192.0.2.7/\n");

    QStringList calls;
    const ConfigUseCase::CheckCallbacks callbacks{[&] { calls << "onChanged"; },
                                                  [&] { calls << "afterChanged"; },
                                                  [&] { calls << "afterNotChanged"; }};
    test::waitFor(useCase->checkConfig(callbacks));
    QCOMPARE(calls, (QStringList{"onChanged", "afterChanged"}));
    QVERIFY(covers(namesIn(path("server_crt.crt")),
                   {"my.example", "steamcommunity.com", "store.steampowered.com", kLocalHost}));
    QCOMPARE(QString::fromUtf8(readAll(path("user_config.yaml"))),
             QStringLiteral("proxies:\n"
                            "  - host: my.example\n"
                            "    forward: https://192.0.2.7/\n"
                            "cert:\n"
                            "  ca:\n"
                            "    certPath: %1/certificates/root_crt.crt\n"
                            "    keyPath: %1/certificates/root.key\n"
                            "  server:\n"
                            "    certPath: %1/server_crt.crt\n"
                            "    keyPath: %1/server.key\n"
                            "scripts:\n")
                 .arg(project_->path()));

    // The rebuilt configuration uses the user's certificate; a second check
    // changes nothing.
    const QByteArray certificate = readAll(path("server_crt.crt"));
    const VeskConfig rebuilt = test::waitFor(useCase->getVeskConfig());
    QVERIFY(rebuilt.cert->server->certPath == path("server_crt.crt"));
    calls.clear();
    test::waitFor(useCase->checkConfig(callbacks));
    QCOMPARE(calls, QStringList{"afterNotChanged"});
    QCOMPARE(readAll(path("server_crt.crt")), certificate);
  }

  void anUnreadableUserFileFallsBackToTheOfficialConfiguration() {
    writeAll(path("user_config.yaml"), "proxies: [unclosed\n");
    auto useCase = makeUseCase();
    QCOMPARE(hostsOf(test::waitFor(useCase->getVeskConfig())),
             (QStringList{"steamcommunity.com", "store.steampowered.com", kLocalHost}));
    writeAll(path("user_config.yaml"), "proxies:\n  - host: 443\n");
    QCOMPARE(useCase->loadUserConfigYaml(), VeskConfig{});
  }

  void aFailedFetchIsNotCached() {
    serveOfficial("not json");
    auto useCase = makeUseCase();
    QVERIFY_THROWS_EXCEPTION(OfficialConfigError, test::waitFor(useCase->getVeskConfig()));
    serveOfficial(
        jsonText("{'data': [{'host': 'steamcommunity.com', 'target': 'https://10.0.0.1/'}]}"));
    QCOMPARE(hostsOf(test::waitFor(useCase->getVeskConfig())),
             (QStringList{"steamcommunity.com", kLocalHost}));
  }

  void scriptFilesFollowTheOfficialList() {
    const QByteArray kept = "/* kept */";
    const QByteArray fresh = "/* fresh */";
    const QByteArray tampered = "/* the server's copy does not match its digest */";
    server_.answer("/js/fresh.js", {fresh, "text/javascript"});
    server_.answer("/js/tampered.js", {tampered, "text/javascript"});
    const QString base = server_.baseUrl().toString();
    serveOfficial(
        QString::fromUtf8(jsonText("{'data': [], 'scripts': [\n"
                                   "        {'name': 'kept', 'filename': 'kept.js', 'md5': '%1', "
                                   "'url': '%2/js/kept.js',\n"
                                   "         'default_enable': true},\n"
                                   "        {'name': 'fresh', 'filename': 'fresh.js', 'md5': '%3', "
                                   "'url': '%2/js/fresh.js',\n"
                                   "         'default_enable': false},\n"
                                   "        {'name': 'tampered', 'filename': 'tampered.js', 'md5': "
                                   "'%1', 'url': '%2/js/tampered.js'}]}"))
            .arg(FileDigest::md5(kept), base, FileDigest::md5(fresh))
            .toUtf8());
    QDir().mkpath(path("scripts"));
    writeAll(path("scripts/kept.js"), kept);
    writeAll(path("scripts/extra.js"), "/* not official */");
    writeAll(path("scripts/notes.txt"), "not a script");

    auto useCase = makeUseCase();
    const VeskConfig config = test::waitFor(useCase->getVeskConfig());
    test::waitFor(useCase->waitForBackgroundWork());

    QCOMPARE(config.scripts->size(), 3);
    QVERIFY(config.scripts->at(0).path == path("scripts/kept.js"));
    QVERIFY(config.scripts->at(1).enable == false);
    QVERIFY(!config.scripts->at(2).enable.has_value());
    QCOMPARE(server_.requestsFor("/js/kept.js"), 0);
    QCOMPARE(readAll(path("scripts/fresh.js")), fresh);
    QVERIFY(!QFile::exists(path("scripts/tampered.js")));
    QVERIFY(!QFile::exists(path("scripts/extra.js")));
    QVERIFY(QFile::exists(path("scripts/notes.txt")));
  }

  void scriptListingPutsBaseScriptsFirst() {
    QDir().mkpath(path("scripts"));
    for (const char *name : {"a.js", "zbase.js", "m.js", "base.js", "b.json"}) {
      writeAll(path("scripts/") + name, "x");
    }
    QCOMPARE(makeUseCase()->getJsScript(path("scripts")),
             (QStringList{path("scripts/base.js"), path("scripts/zbase.js"), path("scripts/a.js"),
                          path("scripts/m.js")}));
  }

  void savedScriptsStayInTheScriptsDirectory_data() {
    QTest::addColumn<QString>("url");
    QTest::newRow("no file name") << "/js/";
    QTest::newRow("dot dot") << "/js/..";
    QTest::newRow("backslash") << "/js/..\\escape.js";
  }
  void savedScriptsStayInTheScriptsDirectory() {
    QFETCH(QString, url);
    server_.answerEverythingElse({"x", "text/javascript"});
    QDir().mkpath(path("scripts"));
    auto useCase = makeUseCase();
    test::waitFor(useCase->saveJsFile(server_.baseUrl().toString() + url, path("scripts"),
                                      FileDigest::md5("x")));
    QCOMPARE(QDir(path("scripts")).entryList(QDir::Files), QStringList());
    QCOMPARE(QDir(project_->path()).entryList(QDir::Files), QStringList());
    server_.answerEverythingElse({"not found", "text/plain", 404});
  }

  void switchedOffScriptsStaySwitchedOff() {
    server_.answer("/js/one.js", {"one", "text/javascript"});
    serveOfficial(QString::fromUtf8(jsonText("{'scripts': [\n"
                                             "        {'name': 'one', 'filename': 'one.js', 'md5': "
                                             "'%1', 'url': '%2/js/one.js',\n"
                                             "         'default_enable': true}]}"))
                      .arg(FileDigest::md5("one"), server_.baseUrl().toString())
                      .toUtf8());
    writeAll(path("config_cache"), jsonText("['one']"));
    auto useCase = makeUseCase();
    useCase->loadUserSettingCache();
    QCOMPARE(useCase->disabledScripts(), QStringList{"one"});
    const VeskConfig config = test::waitFor(useCase->getVeskConfig());
    QVERIFY(config.scripts->first().enable == false);
    QFile::remove(path("config_cache"));
    test::waitFor(useCase->saveUserSettingCache());
    QCOMPARE(readAll(path("config_cache")), (jsonText("['one']")));
    test::waitFor(useCase->waitForBackgroundWork());
  }

  void comparesVersionsPartByPart_data() {
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("remote");
    QTest::addColumn<bool>("newer");
    QTest::newRow("longer remote") << "1.2"
                                   << "1.2.1" << true;
    QTest::newRow("numeric, not textual") << "1.10"
                                          << "1.9" << false;
    QTest::newRow("not a number counts as 0") << "1.2.x"
                                              << "1.2.0" << false;
    QTest::newRow("equal") << "2.0.0"
                           << "2.0.0" << false;
    QTest::newRow("major") << "1.9.9"
                           << "2.0" << true;
  }
  void comparesVersionsPartByPart() {
    QFETCH(QString, local);
    QFETCH(QString, remote);
    QFETCH(bool, newer);
    QCOMPARE(ConfigUseCase::compareVersion(local, remote), newer);
  }
};

QTEST_GUILESS_MAIN(ConfigUseCaseTest)
#include "ConfigUseCaseTest.moc"
