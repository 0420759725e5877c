#include "Infrastructure/ps/platform/ProcessWinService.h"

#include <QDebug>

#include "Infrastructure/ps/PortListing.h"
#include "Infrastructure/ps/ProcessKiller.h"

ProcessWinService::ProcessWinService(std::shared_ptr<IShellRunner> runner)
    : runner_(std::move(runner)) {}

QCoro::Task<VeskProcessInfo> ProcessWinService::findProcessByPort(AddressMatcher matcher,
                                                                  int port) {
  const ShellCommand netstat{QStringLiteral("netstat"), {QStringLiteral("-ano")}};
  const ShellOutput listing = co_await runner_->run(netstat);
  qDebug().noquote() << listing.standardOutput;
  const QList<ListedSocket> sockets = PortListing::parseWindowsNetstat(listing.standardOutput);
  qDebug().noquote() << QStringLiteral("-----") + QString::number(sockets.size());
  for (const ListedSocket &socket : sockets) {
    qDebug().noquote() << QStringLiteral("-----") + socket.localAddress + QStringLiteral("   ") +
                              socket.pid;
    if (!matcher(socket.localAddress)) continue;
    const qint64 pid = PortListing::parsePid(socket.pid);
    const ShellCommand wmic{QStringLiteral("wmic"),
                            {QStringLiteral("process"), QStringLiteral("where"),
                             QStringLiteral("processid=") + QString::number(pid),
                             QStringLiteral("get"), QStringLiteral("name")}};
    const ShellOutput name = co_await runner_->run(wmic);
    co_return VeskProcessInfo{port, pid, PortListing::wmicProcessName(name.standardOutput)};
  }
  co_return VeskProcessInfo::notFound();
}

QCoro::Task<bool> ProcessWinService::killProcess(qint64 pid) {
  co_return ProcessKiller::kill(pid);
}
