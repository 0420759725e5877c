// The service registry and the start-up: registrations, task order, the log
// file, the bundled script files.
#include <QtTest>

#include "JsonText.h"
#include "RecordingApp.h"
#include "TestFiles.h"
#include "WaitFor.h"
#include "domain/interfaces/IPACService.h"
#include "service/IConfigService.h"
#include "service/IPathService.h"
#include "service/LogService.h"
#include "startup/AppLauncher.h"
#include "startup/EntryPoint.h"
#include "startup/ServiceRegistry.h"
#include "startup/VESKRunner.h"
#include "startup/task/AssetCopier.h"
#include "usecase/ConfigUseCase.h"
#include "usecase/HostsUseCase.h"
#include "usecase/task/VeskTask.h"
#include "utils/Log.h"
#include "utils/Toast.h"

struct Counter {
  static inline int built = 0;
  Counter() { ++built; }
};

namespace {

using test::readAll;

class RecordingTask : public LaunchTask {
 public:
  RecordingTask(QStringList &calls, QString name, bool fails = false)
      : calls_(calls), name_(std::move(name)), fails_(fails) {}
  QCoro::Task<> initialize(LaunchContext &) override {
    calls_ << name_;
    if (fails_) throw std::runtime_error("task failed");
    co_return;
  }

 private:
  QStringList &calls_;
  QString name_;
  bool fails_;
};

}  // namespace

class StartupTest : public QObject {
  Q_OBJECT

  QTemporaryDir project_;

  VESKRunner::Options options(const QString &assetRoot = ":/assets") {
    Settings settings;
    settings.projectDirectory = project_.path();
    settings.localServiceHost = "velkor.test";
    settings.hostsFile = project_.filePath("hosts");
    return VESKRunner::Options{settings, false, "1.0.0", assetRoot};
  }

 private slots:
  void theRegistryKeepsEachLifetime() {
    ServiceRegistry registry;
    registry.registerFactory<Counter>([] { return std::make_shared<Counter>(); });
    registry.registerLazySingleton<QObject>([] { return std::make_shared<QObject>(); });
    auto given = std::make_shared<QString>("given");
    registry.registerSingleton<QString>(given);

    Counter::built = 0;
    QVERIFY(registry.get<Counter>() != registry.get<Counter>());
    QCOMPARE(Counter::built, 2);
    QCOMPARE(registry.get<QObject>(), registry.get<QObject>());
    QCOMPARE(registry.get<QString>(), given);
    QVERIFY_THROWS_EXCEPTION(ServiceNotRegistered, registry.get<int>());
    QCOMPARE(registry.registrationOrder(), (QStringList{"Counter", "QObject", "QString"}));
    registry.reset();
    QVERIFY_THROWS_EXCEPTION(ServiceNotRegistered, registry.get<QString>());
  }

  void theLauncherRunsTasksInOrderAndStopsAtAFailure() {
    ServiceRegistry registry;
    QStringList calls;
    AppLauncher launcher(LaunchContext{registry});
    launcher.addTask(std::make_unique<RecordingTask>(calls, "first"));
    launcher.addTask(std::make_unique<RecordingTask>(calls, "second", true));
    launcher.addTask(std::make_unique<RecordingTask>(calls, "third"));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::waitFor(launcher.launch()));
    QCOMPARE(calls, (QStringList{"first", "second"}));
  }

  void theRunnerWiresTheServicesInOrderAndStartsUp() {
    QFile cache(project_.filePath("config_cache"));
    QVERIFY(cache.open(QIODevice::WriteOnly));
    cache.write(jsonText("['switched off']"));
    cache.close();
    auto app = std::make_shared<RecordingApp>();
    test::waitFor(VESKRunner::run(app, options()));

    ServiceRegistry &registry = ServiceRegistry::instance();
    QCOMPARE(
        registry.registrationOrder(),
        (QStringList{
            "EntryPoint",          "AppLauncher",        "IPathService",    "ICertificateService",
            "CertificateUseCase",  "IHostsService",      "HostsUseCase",    "IProxyServerService",
            "IMITMServerService",  "ProxyServerUsecase", "IConfigService",  "ConfigUseCase",
            "ISystemProxyService", "SystemProxyUseCase", "IProcessService", "ProcessUseCase",
            "LowPortAccess",       "IPACService",        "PACUseCase",      "SystemProxyTask",
            "HostsProxyTask",      "PACProxyTask",       "AbsLogService"}));
    // Each mode's run is one shared object, of its own kind.
    QCOMPARE(registry.get<PACProxyTask>(), registry.get<PACProxyTask>());
    QCOMPARE(keyOf(registry.get<HostsProxyTask>()->pattern()), QStringLiteral("hosts"));
    QCOMPARE(keyOf(registry.get<SystemProxyTask>()->pattern()), QStringLiteral("system"));
    QCOMPARE(registry.get<HostsUseCase>()->getHostsPath(), project_.filePath("hosts"));
    QVERIFY(registry.get<IPACService>() != registry.get<IPACService>());
    QCOMPARE(app->started, 1);
    showToast(QStringLiteral("证书已生成。"));
    QCOMPARE(app->toasts, QStringList{QStringLiteral("证书已生成。")});
    QCOMPARE(registry.get<ConfigUseCase>()->disabledScripts(), QStringList{"switched off"});
    QVERIFY(registry.get<IConfigService>() != registry.get<IConfigService>());

    // A second run starts from an empty registry.
    const auto firstConfig = registry.get<ConfigUseCase>();
    test::waitFor(VESKRunner::run(app, options()));
    QVERIFY(registry.get<ConfigUseCase>() != firstConfig);
    QCOMPARE(app->started, 2);
  }

  void theLogFileHoldsOnlyTheCurrentRun() {
    auto app = std::make_shared<RecordingApp>();
    test::waitFor(VESKRunner::run(app, options()));
    printD("a record of the first run");
    const QString logFile = project_.filePath(LogService::kFileName);
    QVERIFY(readAll(logFile).contains("a record of the first run"));

    test::waitFor(VESKRunner::run(app, options()));
    printD("多行记录\nsecond line");
    const QString second = QString::fromUtf8(readAll(logFile));
    QVERIFY(!second.contains("a record of the first run"));
    QVERIFY(second.contains(QStringLiteral("│ \U0001F4A1 多行记录\n│ \U0001F4A1 second line\n")));
    QVERIFY(second.contains("StartupTest.cpp"));
  }

  void bundledScriptsAreRestoredButHiddenFilesSkipped() {
    QTemporaryDir assets;
    QDir().mkpath(assets.filePath("scripts"));
    for (const char *name : {"steam.js", ".DS_Store"}) {
      QFile file(assets.filePath("scripts/") + name);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(name);
    }
    QFile stale(project_.filePath("scripts/steam.js"));
    QDir().mkpath(project_.filePath("scripts"));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("an older copy");
    stale.close();

    AssetCopier(assets.path()).copyAssets(project_.path(), '/');
    QCOMPARE(readAll(project_.filePath("scripts/steam.js")), QByteArray("steam.js"));
    QVERIFY(!QFile::exists(project_.filePath("scripts/.DS_Store")));
  }
};

QTEST_GUILESS_MAIN(StartupTest)
#include "StartupTest.moc"
