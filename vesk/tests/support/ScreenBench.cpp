#include "ScreenBench.h"

#include <QtQml/qqmlextensionplugin.h>

#include <QtTest>

#include "Answer.h"
#include "WindowItems.h"
#include "engine/GlobalStream.h"
#include "model/OfficialConfig.h"
#include "page/home/HomeController.h"
#include "page/menu/MenuController.h"
#include "page/shell/PageRouter.h"
#include "page/shell/Toaster.h"
#include "page/shell/WindowController.h"
#include "startup/EntryPoint.h"
#include "startup/ServiceRegistry.h"
#include "usecase/ProcessUseCase.h"
#include "utils/SpUtil.h"
#include "utils/StatisticsUtil.h"

Q_IMPORT_QML_PLUGIN(VelkorPlugin)

namespace {

// Toasts go to the window's toaster.
class BenchApp : public EntryPoint {
 public:
  void startInterface() override {}
  void showToast(const QString &text) override {
    ServiceRegistry::instance().get<Toaster>()->show(text);
  }
};

// Four official scripts, the third switched off by default.
class SampleConfigService : public IConfigService {
 public:
  QCoro::Task<Config> getConfig() override {
    Config config;
    config.data = QList<Data>{};
    const auto script = [](QString name, QString desc, bool on) {
      ScriptsData data;
      data.name = name;
      data.desc = desc;
      data.filename = name.toLower().replace(' ', '_') + ".js";
      data.md5 = "00000000000000000000000000000000";
      data.defaultEnable = on;
      return data;
    };
    config.scripts = QList<ScriptsData>{
        script("Steam Enhance", "商店页面显示史低价格、地区价格对比与愿望单提醒。", true),
        script("Market Helper", "社区市场一键上架、批量出售与价格走势图。", true),
        script("Review Filter", "按语言与游戏时长筛选评测，隐藏无关内容。", false),
        script("Workshop Downloader",
               "为创意工坊条目添加下载按钮，支持合集批量下载，并在条目页显示文件大小、更新时间"
               "与订阅人数。",
               true)};
    co_return config;
  }
  QCoro::Task<QString> downLoadJsContent(QString) override { co_return QString(); }
  QCoro::Task<VersionInfo> getVersionInfo() override { co_return VersionInfo{}; }
};

QCoro::Task<VeskConfig> configOf(std::shared_ptr<ConfigUseCase> config) {
  co_return co_await config->getVeskConfig();
}

}  // namespace

ScreenBench::ScreenBench(const QString &projectDirectory) : services_(projectDirectory) {
  services_.config = std::make_shared<ConfigUseCase>(
      std::make_shared<SampleConfigService>(), services_.paths, certificateMaker(services_.paths),
      QStringLiteral("velkor.test"), QStringLiteral("1.0.0"));
  services_.servers = std::make_shared<ProxyServerUsecase>(
      std::make_shared<EngineWebServer>(EngineClient::instance()),
      std::make_shared<IMITMServer>(EngineClient::instance()), services_.config,
      GlobalStream::instance(), false);
  services_.servers->setProxyPort(QStringLiteral("52731"));

  ServiceRegistry &registry = ServiceRegistry::instance();
  registry.registerFactory<EntryPoint>([] { return std::make_shared<BenchApp>(); });
  registry.registerSingleton<ConfigUseCase>(services_.config);
  registry.registerSingleton<ProxyServerUsecase>(services_.servers);
  registry.registerSingleton<Toaster>(std::make_shared<Toaster>());
  auto router = std::make_shared<PageRouter>(QStringLiteral("HomePage"));
  registry.registerSingleton<PageRouter>(router);

  HomeController::Dependencies home;
  home.firstTask = services_.run(pac_, ProxyPattern::pac);
  auto system = services_.run(system_, ProxyPattern::system);
  auto hosts = services_.run(hosts_, ProxyPattern::hosts);
  auto pac = home.firstTask;
  home.taskOf = [system, hosts, pac](ProxyPattern pattern) {
    return pattern == ProxyPattern::system ? system : pattern == ProxyPattern::hosts ? hosts : pac;
  };
  home.configUseCase = services_.config;
  home.statistics = std::make_shared<StatisticsUtil>([](const QUrl &) {}, QUrl(), "1.0.0",
                                                     OsKind::macos, SpUtil::getInstance());
  home.router = router.get();
  processes_->holder = {-1, 4242, QStringLiteral("nginx")};
  home.processes = std::make_shared<ProcessUseCase>(processes_, OsKind::macos);
  home.os = OsKind::macos;
  home.version = QStringLiteral("1.0.0");
  home.exit = [](int) {};
  auto homeController = std::make_shared<HomeController>(std::move(home));
  registry.registerSingleton<HomeController>(homeController);
  registry.registerSingleton<WindowController>(
      std::make_shared<WindowController>(*homeController, *router, OsKind::linux, [](int) {}));

  MenuController::Services menu;
  menu.openUrl = [](const QUrl &) { return true; };
  registry.registerSingleton<MenuController>(std::make_shared<MenuController>(std::move(menu)));

  CheckController::Services check;
  check.website = QStringLiteral("https://velkor.example");
  check.checkHosts = [this] { return test::answer(machine_.hostsWritable); };
  check.modifyHosts = [](QStringList) { return test::answer(true); };
  check.isPortAvailable = [this] { return test::answer(machine_.portFree); };
  check.verifyCertificate = [this] { return test::answer(machine_.trusted); };
  check.ensureCertificateTrust = [this] { return test::answer(machine_.trusted); };
  auto config = services_.config;
  check.loadConfig = [config] { return configOf(config); };
  check.openUrl = [](const QUrl &) { return true; };
  registry.registerSingleton<CheckController::Services>(
      std::make_shared<CheckController::Services>(std::move(check)));
}

ScreenBench::~ScreenBench() {
  engine_.reset();
  ServiceRegistry::instance().reset();
}

QQuickWindow *ScreenBench::load() {
  engine_ = std::make_unique<QQmlApplicationEngine>();
  engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
  engine_->load(QUrl(QStringLiteral("qrc:/qt/qml/Velkor/qml/shell/AppWindow.qml")));
  if (engine_->rootObjects().isEmpty()) return nullptr;
  auto *window = qobject_cast<QQuickWindow *>(engine_->rootObjects().first());
  ServiceRegistry::instance().get<WindowController>()->setWindow(window);
  return window;
}

PageRouter &ScreenBench::router() {
  return *ServiceRegistry::instance().get<PageRouter>();
}

HomeController &ScreenBench::home() {
  return *ServiceRegistry::instance().get<HomeController>();
}

void ScreenBench::postResponse(qint64 bytes) {
  emit GlobalStream::instance().eventReceived(
      EventEntry{3, QStringLiteral("Response bytes:") + QString::number(bytes)});
}

QQuickItem *ScreenBench::item(const QString &objectName) const {
  if (!engine_ || engine_->rootObjects().isEmpty()) return nullptr;
  return test::visibleItem(qobject_cast<QQuickWindow *>(engine_->rootObjects().first()),
                           objectName);
}

void ScreenBench::click(QQuickItem *target) const {
  test::click(target);
}
