#include "cli/PortAdvice.h"

namespace PortAdvice {

QCoro::Task<Finding> examine(ProcessUseCase &processes, quint16 port) {
  const PortState state = co_await processes.portState(port);
  const QString otherwise = QStringLiteral("set VELKOR_DYNAMIC_PORTS=1 to use free ports");
  switch (state) {
    case PortState::free:
      co_return Finding{state, QStringLiteral("free")};
    case PortState::held: {
      VeskProcessInfo holder;
      try {
        holder = co_await processes.findProcessByPort(port);
      } catch (const std::exception &) {
        // Without a listing tool the holder stays unknown.
      }
      const QString who =
          holder.isFound() ? QStringLiteral("%1 (pid %2)").arg(holder.processName).arg(holder.pid)
                           : QStringLiteral("another program");
      co_return Finding{
          state, QStringLiteral("held by ") + who + QStringLiteral("; end it, or ") + otherwise};
    }
    case PortState::notPermitted:
      co_return Finding{
          state, QStringLiteral("not permitted: this user may not open ports below 1024; "
                                "'velkor check --mode hosts --fix' opens them from 80 up (it "
                                "asks for your password once), or ") +
                     otherwise};
  }
  co_return Finding{};
}

}  // namespace PortAdvice
