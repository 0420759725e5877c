#include "Infrastructure/ps/platform/ProcessLinuxService.h"

#include "Infrastructure/ps/ProcessKiller.h"
#include "domain/entities/ShellError.h"

ProcessLinuxService::ProcessLinuxService(std::shared_ptr<IShellRunner> runner)
    : runner_(std::move(runner)) {}

QCoro::Task<QList<ListedSocket>> ProcessLinuxService::listeners(int port) {
  const QString portText = QString::number(port);
  const ShellCommand ss{QStringLiteral("ss"),
                        {QStringLiteral("-ltnp"), QStringLiteral("sport"), QStringLiteral("="),
                         QLatin1Char(':') + portText}};
  try {
    const ShellOutput output = co_await runner_->run(ss);
    co_return PortListing::parseSs(output.standardOutput);
  } catch (const ShellError &error) {
    if (error.exitCode()) throw;
  }
  // No ss on this system.
  const ShellCommand lsof{
      QStringLiteral("lsof"),
      {QStringLiteral("-nP"), QStringLiteral("-iTCP:") + portText, QStringLiteral("-sTCP:LISTEN")}};
  try {
    const ShellOutput output = co_await runner_->run(lsof);
    co_return PortListing::parseLsof(output.standardOutput);
  } catch (const ShellError &error) {
    // lsof exits with 1 when it finds nothing.
    if (error.exitCode() != 1) throw;
  }
  co_return QList<ListedSocket>();
}

QCoro::Task<VeskProcessInfo> ProcessLinuxService::findProcessByPort(AddressMatcher matcher,
                                                                    int port) {
  const QList<ListedSocket> sockets = co_await listeners(port);
  for (const ListedSocket &socket : sockets) {
    if (matcher(socket.localAddress)) {
      co_return VeskProcessInfo{port, PortListing::parsePid(socket.pid), socket.processName};
    }
  }
  co_return VeskProcessInfo::notFound();
}

QCoro::Task<bool> ProcessLinuxService::killProcess(qint64 pid) {
  co_return ProcessKiller::kill(pid);
}
