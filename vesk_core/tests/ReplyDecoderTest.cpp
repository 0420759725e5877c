#include <QtTest>
#include <thread>

#include "engine/BoundaryError.h"
#include "engine/EngineEventStream.h"
#include "engine/EngineMessage.h"
#include "engine/EnginePorts.h"
#include "engine/ReplyDecoder.h"
#include "vesk_engine.h"

namespace {

QString errorOf(const std::function<void()> &action) {
  try {
    action();
  } catch (const std::exception &error) {
    return QString::fromStdString(error.what());
  }
  return {};
}

// Builds engine-side messages for the post function.
struct MessageBuilder {
  std::vector<std::unique_ptr<vesk_value>> values;
  std::vector<std::unique_ptr<vesk_value *[]>> arrays;
  std::vector<QByteArray> texts;

  vesk_value *integer(int64_t number) {
    auto &value = values.emplace_back(std::make_unique<vesk_value>());
    value->type = VESK_INT64;
    value->value.as_int64 = number;
    return value.get();
  }
  vesk_value *text(const QString &content) {
    auto &value = values.emplace_back(std::make_unique<vesk_value>());
    value->type = VESK_STRING;
    value->value.as_string = texts.emplace_back(content.toUtf8()).constData();
    return value.get();
  }
  vesk_value *list(std::initializer_list<vesk_value *> elements) {
    auto &array = arrays.emplace_back(std::make_unique<vesk_value *[]>(elements.size()));
    std::copy(elements.begin(), elements.end(), array.get());
    auto &value = values.emplace_back(std::make_unique<vesk_value>());
    value->type = VESK_LIST;
    value->value.as_list.length = intptr_t(elements.size());
    value->value.as_list.values = array.get();
    return value.get();
  }
};

}  // namespace

class ReplyDecoderTest : public QObject {
  Q_OBJECT

 private slots:
  void decodesTheActionCodes() {
    QCOMPARE(ReplyDecoder::decode(QVariantList{qint64(0), QVariant()}).action,
             ReplyDecoder::Action::success);
    QCOMPARE(ReplyDecoder::decode(QVariantList{qint64(2)}).action,
             ReplyDecoder::Action::endOfStream);
    try {
      ReplyDecoder::decode(QVariantList{qint64(1), QStringLiteral("RESULT_ERROR"),
                                        QStringLiteral("证书 missing"), QVariant()});
      QFAIL("an error reply must throw");
    } catch (const BoundaryError &error) {
      QCOMPARE(error.code(), QStringLiteral("RESULT_ERROR"));
      QCOMPARE(error.message(), QStringLiteral("证书 missing"));
      QCOMPARE(error.toString(), QStringLiteral("RESULT_ERROR, 证书 missing, null"));
    }
  }

  void rejectsUnsupportedMessages_data() {
    QTest::addColumn<QVariant>("message");
    QTest::addColumn<QString>("error");
    QTest::newRow("action 3") << QVariant(QVariantList{qint64(3), QStringLiteral("x")})
                              << QStringLiteral("Unsupported message, action=3 raw=[3, x]");
    QTest::newRow("negative action") << QVariant(QVariantList{qint64(-1)})
                                     << QStringLiteral("Unsupported message, action=-1 raw=[-1]");
    QTest::newRow("text action") << QVariant(QVariantList{QStringLiteral("0"), QVariant()})
                                 << QStringLiteral("Unsupported message, action=0 raw=[0, null]");
    QTest::newRow("empty list") << QVariant(QVariantList{})
                                << QStringLiteral("Unsupported message, action=null raw=[]");
    QTest::newRow("not a list") << QVariant(true)
                                << QStringLiteral("Unsupported message, action=null raw=true");
  }
  void rejectsUnsupportedMessages() {
    QFETCH(QVariant, message);
    QFETCH(QString, error);
    QCOMPARE(errorOf([&] { ReplyDecoder::decode(message); }), error);
  }

  void decodesEventsOfExactlyTwoElements() {
    const EventEntry entry =
        ReplyDecoder::decodeEvent(QVariantList{qint64(1), QStringLiteral("Server started:80,443")});
    QCOMPARE(entry, (EventEntry{1, QStringLiteral("Server started:80,443")}));
    QCOMPARE(errorOf([] {
               ReplyDecoder::decodeEvent(
                   QVariantList{qint64(1), QStringLiteral("a"), QStringLiteral("b")});
             }),
             QStringLiteral("unexpected arr length: expect 2 but see 3"));
    QCOMPARE(errorOf([] { ReplyDecoder::decodeEvent(QVariantList{qint64(1)}); }),
             QStringLiteral("unexpected arr length: expect 2 but see 1"));
  }

  // The engine's messages arrive through the post function on the engine's
  // threads and reach the stream on the event loop.
  void aMalformedEventEndsTheStream() {
    EnginePorts &ports = EnginePorts::instance();
    qint64 subscribed = 0;
    EngineEventStream stream(ports, QStringLiteral("create_log_stream_test"),
                             [&](qint64 port) { subscribed = port; });
    QSignalSpy events(&stream, &EngineEventStream::eventReceived);
    QSignalSpy failures(&stream, &EngineEventStream::failed);
    stream.start();
    QVERIFY(subscribed != 0);

    MessageBuilder build;
    std::thread engineThread([&] {
      EnginePorts::post(
          subscribed,
          build.list(
              {build.integer(0), build.list({build.integer(3), build.text("Response bytes:12")})}));
      EnginePorts::post(subscribed,
                        build.list({build.integer(0), build.list({build.integer(1), build.text("a"),
                                                                  build.text("b")})}));
      EnginePorts::post(subscribed, build.list({build.integer(0),
                                                build.list({build.integer(1), build.text("c")})}));
    });
    engineThread.join();

    QTRY_COMPARE(failures.size(), 1);
    QCOMPARE(failures.at(0).at(0).toString(),
             QStringLiteral("unexpected arr length: expect 2 but see 3"));
    QCOMPARE(events.size(), 1);
    QCOMPARE(events.at(0).at(0).value<EventEntry>().message, QStringLiteral("Response bytes:12"));
    QVERIFY(!ports.isOpen(subscribed));
  }
};

QTEST_GUILESS_MAIN(ReplyDecoderTest)
#include "ReplyDecoderTest.moc"
