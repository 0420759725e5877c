#include "Infrastructure/ps/platform/ProcessMacService.h"

#include "Infrastructure/ps/PortListing.h"
#include "Infrastructure/ps/ProcessKiller.h"

ProcessMacService::ProcessMacService(std::shared_ptr<IShellRunner> runner)
    : runner_(std::move(runner)) {}

QCoro::Task<VeskProcessInfo> ProcessMacService::findProcessByPort(AddressMatcher matcher,
                                                                  int port) {
  const ShellCommand netstat{QStringLiteral("netstat"),
                             {QStringLiteral("-anvp"), QStringLiteral("tcp")}};
  const ShellOutput listing = co_await runner_->run(netstat);
  for (const ListedSocket &socket : PortListing::parseMacNetstat(listing.standardOutput)) {
    if (!matcher(socket.localAddress)) continue;
    const qint64 pid = PortListing::parsePid(socket.pid);
    const ShellCommand ps{QStringLiteral("ps"),
                          {QStringLiteral("-p"), QString::number(pid), QStringLiteral("-o"),
                           QStringLiteral("comm=")}};
    const ShellOutput name = co_await runner_->run(ps);
    co_return VeskProcessInfo{port, pid, name.standardOutput.trimmed()};
  }
  co_return VeskProcessInfo::notFound();
}

QCoro::Task<bool> ProcessMacService::killProcess(qint64 pid) {
  co_return ProcessKiller::kill(pid);
}
