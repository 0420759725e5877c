// Making sure the root is trusted: the states and log lines over a fake
// trust service, with the real engine making the root pair and the
// bundled configuration naming it.
#include <QtTest>

#include "RecordingLog.h"
#include "TestFiles.h"
#include "WaitFor.h"
#include "domain/interfaces/ICertificateService.h"
#include "engine/EngineClient.h"
#include "service/ConfigService.h"
#include "service/PathService.h"
#include "usecase/CertificateUseCase.h"
#include "usecase/ConfigUseCase.h"

Q_DECLARE_METATYPE(OsKind)
Q_DECLARE_METATYPE(CertificateState)

namespace {

using test::readAll;
using test::writeAll;

// What the operating system answers, and the files it was asked about.
class FakeCertificateService : public ICertificateService {
 public:
  enum class Answer { yes, no, fails };

  QCoro::Task<bool> trustRootCertificate(QString file) override {
    trusted << file;
    co_return answer(trust);
  }
  QCoro::Task<bool> verifyCertificate(QString file) override {
    verified << file;
    co_return answer(verify);
  }

  QCoro::Task<QList<TrustStoreOutcome>> trustInEveryStore(QString file,
                                                          bool userStoresOnly) override {
    trusted << file + (userStoresOnly ? " (user stores)" : "");
    co_return QList<TrustStoreOutcome>{{"a store", true, "root trusted"}};
  }
  QCoro::Task<QList<TrustStoreOutcome>> removeFromEveryStore(QString file) override {
    removed << file;
    co_return QList<TrustStoreOutcome>{{"a store", true, "root removed"}};
  }

  Answer verify = Answer::no;
  Answer trust = Answer::yes;
  QStringList removed;
  QStringList verified;
  QStringList trusted;

 private:
  static bool answer(Answer value) {
    if (value == Answer::fails) throw std::runtime_error("the tool failed");
    return value == Answer::yes;
  }
};

}  // namespace

Q_DECLARE_METATYPE(FakeCertificateService::Answer)

class CertificateUseCaseTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> project_;
  std::shared_ptr<PathService> paths_;
  std::shared_ptr<FakeCertificateService> system_;
  std::shared_ptr<ConfigUseCase> config_;
  std::shared_ptr<RecordingLog> log_;

  // The use case and the configuration use case it looks up (which is
  // built from it).
  std::shared_ptr<CertificateUseCase> makeUseCase(OsKind os) {
    auto network = std::make_shared<QNetworkAccessManager>();
    auto bundled =
        std::make_shared<ConfigService>(network, QUrl(), ":/assets/config/data.json", "macos");
    auto certificates = std::make_shared<CertificateUseCase>(
        paths_, EngineClient::instance(), system_, os, [this] { return config_; });
    config_ =
        std::make_shared<ConfigUseCase>(bundled, paths_, certificates, "velkor.test", "1.0.0");
    return certificates;
  }

 private slots:
  void init() {
    project_ = std::make_unique<QTemporaryDir>();
    paths_ = std::make_shared<PathService>(project_->path(), '/', "");
    system_ = std::make_shared<FakeCertificateService>();
    log_ = RecordingLog::install();
  }

  void theStates_data() {
    QTest::addColumn<OsKind>("os");
    QTest::addColumn<FakeCertificateService::Answer>("verify");
    QTest::addColumn<FakeCertificateService::Answer>("trust");
    QTest::addColumn<CertificateState>("state");
    QTest::addColumn<QStringList>("logged");
    using A = FakeCertificateService::Answer;
    QTest::newRow("already trusted: nothing installed")
        << OsKind::macos << A::yes << A::yes << CertificateState::trusted
        << QStringList{"证书是否安装:true", "证书已经安装"};
    QTest::newRow("Windows: installed is trusted")
        << OsKind::windows << A::no << A::yes << CertificateState::trusted
        << QStringList{"证书是否安装:false", "安装证书:true"};
    QTest::newRow("macOS: installing in Terminal, not confirmed")
        << OsKind::macos << A::no << A::yes << CertificateState::untrusted
        << QStringList{"证书是否安装:false", "安装证书:true"};
    QTest::newRow("the installation reports failure")
        << OsKind::linux << A::no << A::no << CertificateState::unknown
        << QStringList{"证书是否安装:false", "安装证书:false"};
    QTest::newRow("a failing verification counts as not trusted")
        << OsKind::linux << A::fails << A::no << CertificateState::unknown
        << QStringList{"证书验证失败:the tool failed", "证书是否安装:false", "安装证书:false"};
    QTest::newRow("an installation that cannot run")
        << OsKind::linux << A::no << A::fails << CertificateState::untrusted
        << QStringList{"证书是否安装:false", "ensureCertificateTrust:the tool failed"};
  }
  void theStates() {
    QFETCH(OsKind, os);
    QFETCH(FakeCertificateService::Answer, verify);
    QFETCH(FakeCertificateService::Answer, trust);
    QFETCH(CertificateState, state);
    QFETCH(QStringList, logged);
    system_->verify = verify;
    system_->trust = trust;
    auto certificates = makeUseCase(os);

    QCOMPARE(toString(test::waitFor(certificates->ensureCertificateTrust())), toString(state));
    // The root pair was made on this first run, and it is the root asked
    // about.
    QVERIFY(QFileInfo(paths_->getCACertPath()).size() > 0);
    QVERIFY(QFileInfo(paths_->getCACertKeyPath()).size() > 0);
    QCOMPARE(system_->verified, QStringList{paths_->getCACertPath()});
    QCOMPARE(system_->trusted, verify == FakeCertificateService::Answer::yes
                                   ? QStringList()
                                   : QStringList{paths_->getCACertPath()});
    QStringList ours;
    for (const QString &message : log_->messages) {
      if (message.startsWith("证书") || message.startsWith("安装证书") ||
          message.startsWith("ensureCertificateTrust")) {
        ours << message;
      }
    }
    QCOMPARE(ours, logged);
  }

  void everyStoreGetsTheConfiguredRootMadeWhenMissing() {
    auto certificates = makeUseCase(OsKind::linux);
    const auto trusted = test::waitFor(certificates->trustInEveryStore(true));
    QCOMPARE(trusted.size(), 1);
    QVERIFY(QFileInfo(paths_->getCACertPath()).size() > 0);
    QCOMPARE(system_->trusted, QStringList{paths_->getCACertPath() + " (user stores)"});
    test::waitFor(certificates->removeFromEveryStore());
    QCOMPARE(system_->removed, QStringList{paths_->getCACertPath()});
  }

  void withoutAConfiguredRoot() {
    writeAll(project_->filePath("user_config.yaml"),
             QString("proxies:\ncert:\n  server:\n    certPath: %1/server_crt.crt\n"
                     "    keyPath: %1/server.key\nscripts:\n")
                 .arg(project_->path())
                 .toUtf8());
    auto certificates = makeUseCase(OsKind::macos);
    QCOMPARE(toString(test::waitFor(certificates->ensureCertificateTrust())),
             toString(CertificateState::untrusted));
    QVERIFY(!test::waitFor(certificates->verifyCertificate()));
    QVERIFY(!test::waitFor(certificates->trustRootCertificate()));
    QVERIFY(system_->verified.isEmpty() && system_->trusted.isEmpty());
    QVERIFY(log_->messages.contains("证书未配置"));
  }

  void aNewRootPairReplacesTheOld() {
    auto certificates = makeUseCase(OsKind::linux);
    test::waitFor(certificates->generateCaCert());
    const QByteArray first = readAll(paths_->getCACertPath());
    QVERIFY(first.startsWith("-----BEGIN CERTIFICATE-----"));
    test::waitFor(certificates->generateCaCert());
    QVERIFY(readAll(paths_->getCACertPath()) != first);
  }
};

QTEST_GUILESS_MAIN(CertificateUseCaseTest)
#include "CertificateUseCaseTest.moc"
