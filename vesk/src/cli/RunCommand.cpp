#include "cli/RunCommand.h"

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <cstdio>

#include "cli/CommandStart.h"
#include "cli/PortAdvice.h"
#include "cli/SignalWatcher.h"
#include "engine/GlobalStream.h"
#include "service/IPathService.h"
#include "startup/ServiceRegistry.h"
#include "usecase/ConfigUseCase.h"
#include "usecase/ProcessUseCase.h"
#include "usecase/ProxyServerUsecase.h"
#include "usecase/RunRecovery.h"
#include "usecase/task/VeskTask.h"
#include "usecase/task/VeskTasks.h"

namespace RunCommand {
namespace {

using CommandStart::print;

void printStarted(const VeskTask &run, const ProxyServerUsecase &servers) {
  for (const ServerResult &result : run.serverResults()) {
    if (result.webType == WebType::webProxy) {
      const QStringList ports = result.payload.section(QLatin1Char(':'), 1).split(QLatin1Char(','));
      print(stdout, QStringLiteral("local web service: HTTP port %1, HTTPS port %2\n")
                        .arg(ports.value(0), ports.value(1)));
    } else {
      print(stdout,
            QStringLiteral("intercepting proxy: 127.0.0.1:%1\n").arg(result.mitmProxyPort()));
    }
  }
  if (run.pattern() == ProxyPattern::pac) {
    print(stdout,
          QStringLiteral("PAC address: http://127.0.0.1:%1/pac\n").arg(servers.proxyPort()));
  }
  print(stdout, QStringLiteral("accelerating; press Ctrl-C to stop\n"));
}

QCoro::Task<QString> explainFailure(TaskResult result) {
  if (result.status == TaskStatus::unVerify) {
    co_return QStringLiteral(
        "the machine could not be prepared for the run (see the message "
        "above); fix it with 'velkor check --fix' and try again");
  }
  const QString payload = result.serverResult ? result.serverResult->payload : QString();
  QString reason = QStringLiteral("a server did not start: ") + payload;
  for (const quint16 port : {quint16(443), quint16(80)}) {
    if (!payload.contains(QString::number(port))) continue;
    auto processes = ServiceRegistry::instance().get<ProcessUseCase>();
    const PortAdvice::Finding finding = co_await PortAdvice::examine(*processes, port);
    if (finding.state != PortState::free) {
      reason += QStringLiteral("\nport %1: ").arg(port) + finding.advice;
      break;
    }
  }
  co_return reason;
}

// Starts the run and keeps it until a signal; a start that fails is
// undone before the failure is told.
QCoro::Task<int> accelerate(Options options) {
  SignalWatcher stopSignals;
  co_await CommandStart::start(options.verbose);
  ServiceRegistry &registry = ServiceRegistry::instance();
  RunRecovery recovery(registry, RunStateFile::of(*registry.get<IPathService>()));
  const QString undone = co_await recovery.recover();
  if (!undone.isEmpty()) print(stdout, undone + QLatin1Char('\n'));

  auto config = registry.get<ConfigUseCase>();
  config->setScriptsEnabled(options.scripts);
  config->setSkipCertificateCheck(options.skipCertificateCheck);
  std::shared_ptr<VeskTask> run = VeskTasks::shared(registry, options.pattern);
  print(
      stdout,
      QStringLiteral("mode: %1 (%2)\n").arg(displayName(options.pattern), keyOf(options.pattern)));
  QObject::connect(&GlobalStream::instance().globalStream(), &GlobalStream::eventReceived,
                   &stopSignals, [](const EventEntry &event) {
                     print(stdout, QStringLiteral("event: ") + event.message + QLatin1Char('\n'));
                   });

  std::optional<TaskResult> result;
  std::exception_ptr failure;
  try {
    result = co_await run->start();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure || result->status != TaskStatus::success) {
    co_await run->stop();
    if (failure) std::rethrow_exception(failure);
    const QString reason = co_await explainFailure(*result);
    print(stderr, QStringLiteral("velkor run: ") + reason + QLatin1Char('\n'));
    co_return 1;
  }
  printStarted(*run, *registry.get<ProxyServerUsecase>());
  if (!stopSignals.hasReceived()) co_await qCoro(&stopSignals, &SignalWatcher::received);
  print(stdout, QStringLiteral("stopping\n"));
  co_await run->stop();
  print(stdout, QStringLiteral("stopped; the machine is as it was\n"));
  co_return 0;
}

}  // namespace

void start(Options options) {
  CommandStart::finish(QStringLiteral("run"), accelerate(options));
}

}  // namespace RunCommand
