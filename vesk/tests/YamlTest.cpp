// The user file's YAML: the exact layout we write, and what reading gives.
#include <QtTest>

#include "model/JsonFields.h"
#include "model/VeskConfig.h"
#include "model/YamlReader.h"
#include "model/YamlWriter.h"

class YamlTest : public QObject {
  Q_OBJECT

 private slots:
  void writesScalars_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain host") << "steamcommunity.com"
                                << "steamcommunity.com";
    QTest::newRow("address with :/ only") << "http://127.0.0.1/"
                                          << "http://127.0.0.1/";
    QTest::newRow("number") << "443"
                            << "\"443\"";
    QTest::newRow("decimal") << "1.5"
                             << "\"1.5\"";
    QTest::newRow("true") << "true"
                          << "\"true\"";
    QTest::newRow("false") << "false"
                           << "\"false\"";
    QTest::newRow("colon space") << "a: b"
                                 << "\"a: b\"";
    QTest::newRow("comma") << "a,b"
                           << "\"a,b\"";
    QTest::newRow("space hash") << "a #b"
                                << "\"a #b\"";
    QTest::newRow("at sign") << "user@host"
                             << "\"user@host\"";
    QTest::newRow("brackets") << "[x]"
                              << "\"[x]\"";
    QTest::newRow("question mark") << "https://a/?q=1"
                                   << "\"https://a/?q=1\"";
    QTest::newRow("backslash in quotes") << "C:\\Users\\a,b"
                                         << "\"C:\\\\Users\\\\a,b\"";
    QTest::newRow("backslash bare") << "C:\\Users\\ab"
                                    << "C:\\Users\\ab";
    QTest::newRow("empty") << ""
                           << "\"\"";
    QTest::newRow("null word") << "null"
                               << "\"null\"";
    QTest::newRow("leading hash") << "#x"
                                  << "\"#x\"";
    QTest::newRow("literal block") << "line one\nline two\n"
                                   << "|";
    QTest::newRow("literal block, no final break") << "line one\nline two"
                                                   << "|-";
  }
  void writesScalars() {
    QFETCH(QString, text);
    QFETCH(QString, written);
    QCOMPARE(YamlWriter::scalar(text), written);
    // Whatever the form, it reads back as the same text.
    const DocumentNode document =
        DocumentNode::map({{QStringLiteral("value"), DocumentNode::text(text)}});
    QCOMPARE(YamlReader::read(YamlWriter::write(document).toUtf8()).toObject().value("value"),
             QJsonValue(text));
  }

  void writesTheEmptyConfigurationAsThreeKeys() {
    QCOMPARE(YamlWriter::write(VeskConfig{}.toDocument().without("mitmPortPath")),
             QStringLiteral("proxies:\ncert:\nscripts:\n"));
    VeskConfig emptyLists;
    emptyLists.proxies = QList<Proxy>();
    emptyLists.scripts = QList<Script>();
    QCOMPARE(YamlWriter::write(emptyLists.toDocument().without("mitmPortPath")),
             QStringLiteral("proxies:\ncert:\nscripts:\n"));
  }

  void writesTheTwelveLineLayout() {
    VeskConfig config;
    config.proxies = QList<Proxy>{{"steamcommunity.com", "https://1.2.3.4/"}};
    config.cert = Cert{CertMember{"/p/root_crt.crt", "/p/root.key"},
                       CertMember{"/p/server_crt.crt", "/p/server.key"}};
    config.scripts = QList<Script>{{"/p/scripts/a.js", "a", "desc", true}};
    config.mitmPortPath = "/p/mitm_port";
    QCOMPARE(YamlWriter::write(config.toDocument().without("mitmPortPath")),
             QStringLiteral("proxies:\n"
                            "  - host: steamcommunity.com\n"
                            "    forward: https://1.2.3.4/\n"
                            "cert:\n"
                            "  ca:\n"
                            "    certPath: /p/root_crt.crt\n"
                            "    keyPath: /p/root.key\n"
                            "  server:\n"
                            "    certPath: /p/server_crt.crt\n"
                            "    keyPath: /p/server.key\n"
                            "scripts:\n"
                            "  - path: /p/scripts/a.js\n"));
    // Read back, it is the same configuration (without the port file).
    config.mitmPortPath.reset();
    const QJsonValue read =
        YamlReader::read(YamlWriter::write(config.toDocument().without("mitmPortPath")).toUtf8());
    QCOMPARE(VeskConfig::fromJson(read.toObject()), config);
  }

  void literalBlocksKeepTheirLines() {
    const DocumentNode document = DocumentNode::map(
        {{QStringLiteral("notes"), DocumentNode::text(QStringLiteral("first\n\nthird\n"))}});
    QCOMPARE(YamlWriter::write(document), QStringLiteral("notes: |\n  first\n\n  third\n"));
    QCOMPARE(YamlReader::read(YamlWriter::write(document).toUtf8()).toObject().value("notes"),
             QJsonValue(QStringLiteral("first\n\nthird\n")));
  }

  void readsTypedScalarsAndEmptyKeys() {
    const QJsonObject read = YamlReader::read(
                                 "proxies:\n"
                                 "plain: 443\n"
                                 "quoted: \"443\"\n"
                                 "flag: true\n"
                                 "tilde: ~\n")
                                 .toObject();
    QVERIFY(read.value("proxies").isNull());
    QCOMPARE(read.value("plain"), QJsonValue(443));
    QCOMPARE(read.value("quoted"), QJsonValue(QStringLiteral("443")));
    QCOMPARE(read.value("flag"), QJsonValue(true));
    QVERIFY(read.value("tilde").isNull());
    QVERIFY(YamlReader::read("").isNull());
  }

  void reportsWhereTheSyntaxBreaks() {
    try {
      YamlReader::read("proxies:\n  - host: [a\n");
      QFAIL("invalid YAML must throw");
    } catch (const ConfigFormatError &error) {
      QVERIFY2(QString::fromUtf8(error.what()).contains("line"), error.what());
    }
  }
};

QTEST_GUILESS_MAIN(YamlTest)
#include "YamlTest.moc"
