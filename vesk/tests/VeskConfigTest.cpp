// The configuration records: reading, writing, merging, comparing, and the
// text forms that the log shows.
#include <QtTest>

#include "JsonText.h"
#include "model/JsonFields.h"
#include "model/OfficialConfig.h"
#include "model/VeskConfig.h"

namespace {

QJsonObject json(const QByteArray &text) {
  return QJsonDocument::fromJson(text).object();
}

QString errorOf(const std::function<void()> &action) {
  try {
    action();
  } catch (const ConfigFormatError &error) {
    return QString::fromUtf8(error.what());
  }
  return {};
}

}  // namespace

class VeskConfigTest : public QObject {
  Q_OBJECT

 private slots:
  void readsAndWritesJson() {
    const VeskConfig config = VeskConfig::fromJson(json(jsonText(
        "{\n"
        "      'proxies': [{'host': 'a.com', 'forward': 'https://1.1.1.1/'}, {'host': 'b.com'}],\n"
        "      'cert': {'ca': {'certPath': '/r.crt', 'keyPath': '/r.key'}, 'server': null},\n"
        "      'scripts': [{'path': '/s/x.js'}],\n"
        "      'mitmPortPath': '/m'}")));
    QCOMPARE(config.proxies->size(), 2);
    QCOMPARE(config.proxies->at(1).forward, std::nullopt);
    QCOMPARE(config.cert->ca->keyPath, QStringLiteral("/r.key"));
    QCOMPARE(config.cert->server, std::nullopt);
    QCOMPARE(config.scripts->first().enable, true);
    QCOMPARE(config.scripts->first().name, std::nullopt);
    QCOMPARE(VeskConfig::fromJson(config.toJson()), config);
    QCOMPARE(config.toJson().value("proxies").toArray().at(1).toObject().value("forward"),
             QJsonValue(QJsonValue::Null));
  }

  void rejectsValuesOfTheWrongType_data() {
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("error");
    QTest::newRow("number host") << (jsonText("{'proxies': [{'host': 443}]}"))
                                 << "proxies[0].host must be a text, found a number";
    QTest::newRow("element not an object")
        << (jsonText("{'scripts': ['/x.js']}")) << "scripts[0] must be an object, found a text";
    QTest::newRow("cert a list") << (jsonText("{'cert': []}"))
                                 << "cert must be an object, found a list";
    QTest::newRow("proxies an object")
        << (jsonText("{'proxies': {}}")) << "proxies must be a list, found an object";
  }
  void rejectsValuesOfTheWrongType() {
    QFETCH(QByteArray, document);
    QFETCH(QString, error);
    QCOMPARE(errorOf([&] { VeskConfig::fromJson(QJsonDocument::fromJson(document).object()); }),
             error);
  }

  void mergesTheUserOverTheOfficial() {
    VeskConfig official;
    official.proxies = QList<Proxy>{{"official.com", "https://o/"}};
    official.scripts = QList<Script>{{"/s/official.js", {}, {}, {}}};
    official.cert = Cert{CertMember{"/ca", "/ca.key"}, CertMember{"/srv", "/srv.key"}};
    official.mitmPortPath = "/official/mitm_port";
    VeskConfig user;
    user.proxies = QList<Proxy>{{"user.com", "https://u/"}, {"official.com", "https://o/"}};
    user.scripts = QList<Script>{{"/s/user.js", {}, {}, {}}};
    user.mitmPortPath = "/user/mitm_port";

    const VeskConfig merged = VeskConfig::merge(official, user);
    QCOMPARE(*merged.proxies, (QList<Proxy>{{"user.com", "https://u/"},
                                            {"official.com", "https://o/"},
                                            {"official.com", "https://o/"}}));
    QCOMPARE(*merged.scripts,
             (QList<Script>{{"/s/official.js", {}, {}, {}}, {"/s/user.js", {}, {}, {}}}));
    QCOMPARE(merged.cert, official.cert);
    QCOMPARE(merged.mitmPortPath, QStringLiteral("/official/mitm_port"));

    user.cert = Cert{std::nullopt, CertMember{"/mine", "/mine.key"}};
    QCOMPARE(VeskConfig::merge(official, user).cert, user.cert);
    // An absent overlay keeps only the base's entries.
    QCOMPARE(*VeskConfig::merge(official, VeskConfig{}).proxies, *official.proxies);
  }

  void comparesAbsentAndEmptyListsAsEqual() {
    VeskConfig absent;
    VeskConfig empty;
    empty.proxies = QList<Proxy>();
    empty.scripts = QList<Script>();
    QCOMPARE(absent, empty);
    empty.mitmPortPath = "";
    QVERIFY(!(absent == empty));
    // Scripts are the same script when their paths are.
    QCOMPARE((Script{"/a.js", "a", "one", true}), (Script{"/a.js", "b", "two", false}));
  }

  void hasTheLogTextForms() {
    VeskConfig config;
    config.proxies = QList<Proxy>{{"a.com", "https://x/"}, {"b.com", std::nullopt}};
    config.cert = Cert{CertMember{"/ca", "/ca.key"}, std::nullopt};
    config.scripts = QList<Script>{{"/s.js", {}, {}, {}}};
    QCOMPARE(config.toString(),
             QStringLiteral("VeskConfig{proxies: [Proxy{host: a.com, forward: https://x/}, "
                            "Proxy{host: b.com, forward: null}], cert: Cert{ca: "
                            "CertMember{certPath: /ca, keyPath: /ca.key}, server: null},scripts: "
                            "[Script{path: /s.js}] , mitmPortPath: null} "));
  }

  void readsTheOfficialConfiguration() {
    const Config config =
        Config::fromJson(json(jsonText("{\n"
                                       "      'data': [{'name': '社区', 'host': "
                                       "'steamcommunity.com', 'target': 'https://1.2.3.4/',\n"
                                       "                'port': '443', 'extra': 5}],\n"
                                       "      'scripts': [{'name': 'a', 'md5': '0cc1', 'filename': "
                                       "'a.js', 'default_enable': true}]}")));
    QCOMPARE(config.data->first().host, QStringLiteral("steamcommunity.com"));
    QCOMPARE(config.data->first().target, QStringLiteral("https://1.2.3.4/"));
    QCOMPARE(config.scripts->first().defaultEnable, true);
    QCOMPARE(config.scripts->first().url, std::nullopt);
    QVERIFY(!Config::fromJson(json(jsonText("{'data': null}"))).data.has_value());
    // A port given as a number fails the whole configuration.
    QCOMPARE(errorOf([] { Config::fromJson(json(jsonText("{'data': [{'port': 443}]}"))); }),
             QStringLiteral("data[0].port must be a text, found a number"));
    QCOMPARE(errorOf([] {
               Config::fromJson(json(jsonText("{'scripts': [{'default_enable': 'yes'}]}")));
             }),
             QStringLiteral("scripts[0].default_enable must be a boolean, found a text"));
  }
};

QTEST_GUILESS_MAIN(VeskConfigTest)
#include "VeskConfigTest.moc"
