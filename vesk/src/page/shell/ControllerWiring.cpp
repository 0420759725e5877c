#include "page/shell/ControllerWiring.h"

#include <qcoro/qcoroprocess.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QNetworkAccessManager>
#include <QProcess>

#include "page/check/CheckController.h"
#include "page/home/HomeController.h"
#include "page/menu/MenuController.h"
#include "page/shell/PageRouter.h"
#include "page/shell/Toaster.h"
#include "page/shell/WindowController.h"
#include "service/IPathService.h"
#include "startup/ServiceRegistry.h"
#include "usecase/ConfigUseCase.h"
#include "usecase/task/VeskTask.h"
#include "utils/SpUtil.h"
#include "utils/StatisticsUtil.h"

namespace ControllerWiring {
namespace {

std::shared_ptr<VeskTask> sharedTask(ServiceRegistry &registry, ProxyPattern pattern) {
  switch (pattern) {
    case ProxyPattern::system:
      return registry.get<SystemProxyTask>();
    case ProxyPattern::hosts:
      return registry.get<HostsProxyTask>();
    default:
      return registry.get<PACProxyTask>();
  }
}

QCoro::Task<int> runProgram(QString program, QStringList arguments) {
  QProcess process;
  if (!co_await qCoro(process).start(program, arguments)) co_return -1;
  co_await qCoro(process).waitForFinished(-1);
  if (process.exitStatus() != QProcess::NormalExit) co_return -1;
  co_return process.exitCode();
}

QCoro::Task<> openProjectDirectory(std::shared_ptr<IPathService> paths) {
  co_await paths->openDirectory(paths->getProjectPath());
}

bool openUrl(const QUrl &url) {
  return QDesktopServices::openUrl(url);
}

}  // namespace

QUrl updateFeed(const Settings &settings) {
  if (settings.configServer.isEmpty()) return {};
  QUrl feed = settings.configServer;
  feed.setPath(feed.path() + QStringLiteral("/appcast.xml"));
  return feed;
}

void registerControllers(ServiceRegistry &registry, const Options &options) {
  const auto exit = [](int code) { QCoreApplication::exit(code); };
  registry.registerSingleton<Toaster>(std::make_shared<Toaster>());
  auto router = std::make_shared<PageRouter>(QStringLiteral("HomePage"));
  registry.registerSingleton<PageRouter>(router);
  auto network = std::make_shared<QNetworkAccessManager>();
  registry.registerLazySingleton<StatisticsUtil>([network, options] {
    return std::make_shared<StatisticsUtil>(StatisticsUtil::httpSender(network),
                                            options.settings.vendorApi, options.version, options.os,
                                            SpUtil::getInstance());
  });

  HomeController::Dependencies home;
  home.firstTask = sharedTask(registry, ProxyPattern::pac);
  home.taskOf = [&registry](ProxyPattern pattern) { return sharedTask(registry, pattern); };
  home.configUseCase = registry.get<ConfigUseCase>();
  home.statistics = registry.get<StatisticsUtil>();
  home.router = router.get();
  home.runProgram = runProgram;
  home.workingDirectory = QDir::currentPath();
  home.os = options.os;
  home.version = options.version;
  home.exit = exit;
  auto homeController = std::make_shared<HomeController>(std::move(home));
  registry.registerSingleton<HomeController>(homeController);

  registry.registerSingleton<WindowController>(
      std::make_shared<WindowController>(*homeController, *router, options.os, exit));

  auto paths = registry.get<IPathService>();
  MenuController::Services menu;
  menu.os = options.os;
  menu.website = options.settings.website;
  menu.openUrl = openUrl;
  menu.openConfigDirectory = [paths] { return openProjectDirectory(paths); };
  menu.openCertDirectory = [homeController] { homeController->openCertDirectory(); };
  menu.openHostsDirectory = [homeController] { homeController->openHostsDirectory(); };
  registry.registerSingleton<MenuController>(std::make_shared<MenuController>(std::move(menu)));

  auto config = registry.get<ConfigUseCase>();
  CheckController::Services check;
  check.os = options.os;
  check.website = options.settings.website;
  check.loadConfig = [config] { return config->getVeskConfig(); };
  check.openUrl = openUrl;
  registry.registerSingleton<CheckController::Services>(
      std::make_shared<CheckController::Services>(std::move(check)));
}

}  // namespace ControllerWiring
