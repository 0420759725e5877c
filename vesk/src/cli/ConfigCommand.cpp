#include "cli/ConfigCommand.h"

#include <qcoro/qcorotask.h>

#include <cstdio>

#include "cli/CommandStart.h"
#include "model/YamlWriter.h"
#include "startup/ServiceRegistry.h"
#include "usecase/ConfigUseCase.h"

namespace ConfigCommand {
namespace {

QCoro::Task<int> checkAndPrint(bool verbose) {
  const Settings settings = co_await CommandStart::start(verbose);
  auto configUseCase = ServiceRegistry::instance().get<ConfigUseCase>();
  co_await configUseCase->checkConfig();
  const VeskConfig config = co_await configUseCase->getVeskConfig();
  co_await configUseCase->waitForBackgroundWork();
  CommandStart::print(
      stdout, QStringLiteral("# the runtime configuration; project directory %1\n")
                      .arg(settings.projectDirectory) +
                  YamlWriter::write(config.toDocument().without(QStringLiteral("mitmPortPath"))));
  co_return 0;
}

}  // namespace

void start(bool verbose) {
  CommandStart::finish(QStringLiteral("config"), checkAndPrint(verbose));
}

}  // namespace ConfigCommand
