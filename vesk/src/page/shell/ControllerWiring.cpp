#include "page/shell/ControllerWiring.h"

#include <qcoro/qcoroprocess.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QNetworkAccessManager>
#include <QProcess>

#include "engine/EngineClient.h"
#include "page/check/CheckController.h"
#include "page/home/HomeController.h"
#include "page/menu/MenuController.h"
#include "page/shell/PageRouter.h"
#include "page/shell/Toaster.h"
#include "page/shell/WindowController.h"
#include "service/IPathService.h"
#include "startup/ServiceRegistry.h"
#include "usecase/CertificateUseCase.h"
#include "usecase/ConfigUseCase.h"
#include "usecase/HostsUseCase.h"
#include "usecase/ProcessUseCase.h"
#include "usecase/RunRecovery.h"
#include "usecase/task/VeskTask.h"
#include "usecase/task/VeskTasks.h"
#include "utils/Detached.h"
#include "utils/SpUtil.h"
#include "utils/StatisticsUtil.h"

namespace ControllerWiring {
namespace {

QCoro::Task<bool> trusted(std::shared_ptr<CertificateUseCase> certificates) {
  co_return co_await certificates->ensureCertificateTrust() == CertificateState::trusted;
}

QCoro::Task<bool> answer(bool value) {
  co_return value;
}

QCoro::Task<int> runProgram(QString program, QStringList arguments) {
  QProcess process;
  if (!co_await qCoro(process).start(program, arguments)) co_return -1;
  co_await qCoro(process).waitForFinished(-1);
  if (process.exitStatus() != QProcess::NormalExit) co_return -1;
  co_return process.exitCode();
}

// The application ends once no certificate is being written: an end in the
// middle of one would leave half a file and pull the crypto library from
// under the engine's worker.
QCoro::Task<> exitOnceFilesAreWritten(int code) {
  co_await EngineClient::instance().waitForFileOperations();
  QCoreApplication::exit(code);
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
  const auto exit = [](int code) {
    startDetached(exitOnceFilesAreWritten(code), QStringLiteral("ending the application"));
  };
  registry.registerSingleton<Toaster>(std::make_shared<Toaster>());
  auto router = std::make_shared<PageRouter>(QStringLiteral("HomePage"));
  registry.registerSingleton<PageRouter>(router);
  auto network = std::make_shared<QNetworkAccessManager>();
  registry.registerLazySingleton<StatisticsUtil>([network, options] {
    return std::make_shared<StatisticsUtil>(StatisticsUtil::httpSender(network),
                                            options.settings.vendorApi, options.version, options.os,
                                            SpUtil::getInstance());
  });

  auto config = registry.get<ConfigUseCase>();
  auto certificates = registry.get<CertificateUseCase>();
  auto hosts = registry.get<HostsUseCase>();
  auto paths = registry.get<IPathService>();

  HomeController::Dependencies home;
  // Every launch begins with a PAC run of its own.
  home.firstTask = VeskTasks::create(registry, ProxyPattern::pac);
  home.taskOf = [&registry](ProxyPattern pattern) { return VeskTasks::shared(registry, pattern); };
  home.configUseCase = config;
  home.statistics = registry.get<StatisticsUtil>();
  home.router = router.get();
  home.processes = registry.get<ProcessUseCase>();
  home.openHostsDirectory = [hosts] { hosts->openHostsDirectory(); };
  home.openCertDirectory = [certificates] { return certificates->openCertDirectory(); };
  home.recoverRun = [&registry, paths] {
    return RunRecovery(registry, RunStateFile::of(*paths)).recover();
  };
  home.runProgram = runProgram;
  home.workingDirectory = QDir::currentPath();
  home.os = options.os;
  home.version = options.version;
  home.exit = exit;
  auto homeController = std::make_shared<HomeController>(std::move(home));
  registry.registerSingleton<HomeController>(homeController);

  registry.registerSingleton<WindowController>(
      std::make_shared<WindowController>(*homeController, *router, options.os, exit));

  MenuController::Services menu;
  menu.os = options.os;
  menu.website = options.settings.website;
  menu.openUrl = openUrl;
  menu.ensureCertificateTrust = [certificates] { return trusted(certificates); };
  menu.trustInEveryStore = [certificates] { return certificates->trustInEveryStore(false); };
  menu.removeFromEveryStore = [certificates] { return certificates->removeFromEveryStore(); };
  menu.generatorServerCert = [certificates] { certificates->generatorServerCert(); };
  menu.generateCaCert = [certificates] { return certificates->generateCaCert(); };
  menu.openConfigDirectory = [paths] { return openProjectDirectory(paths); };
  menu.openCertDirectory = [homeController] { homeController->openCertDirectory(); };
  menu.openHostsDirectory = [homeController] { homeController->openHostsDirectory(); };
  registry.registerSingleton<MenuController>(std::make_shared<MenuController>(std::move(menu)));

  auto processes = registry.get<ProcessUseCase>();
  CheckController::Services check;
  check.os = options.os;
  check.website = options.settings.website;
  check.checkHosts = [hosts] { return answer(hosts->checkHosts()); };
  check.modifyHosts = [hosts](QStringList lines) { return hosts->modifyHosts(lines); };
  check.isPortAvailable = [processes] { return processes->isPortAvailable(); };
  check.verifyCertificate = [certificates] { return certificates->verifyCertificate(); };
  check.ensureCertificateTrust = [certificates] { return trusted(certificates); };
  check.loadConfig = [config] { return config->getVeskConfig(); };
  check.openUrl = openUrl;
  registry.registerSingleton<CheckController::Services>(
      std::make_shared<CheckController::Services>(std::move(check)));
}

}  // namespace ControllerWiring
