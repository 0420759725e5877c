#include "usecase/ProcessUseCase.h"

#include <QTcpServer>

#include "domain/interfaces/IProcessService.h"
#include "utils/Log.h"

ProcessUseCase::ProcessUseCase(std::shared_ptr<IProcessService> processes, OsKind os)
    : processes_(std::move(processes)), os_(os) {}

PortState ProcessUseCase::probePort(quint16 port, const QHostAddress &address) {
  QTcpServer listener;
  if (listener.listen(address, port)) {
    listener.close();
    return PortState::free;
  }
  printD(QStringLiteral("port %1 is not available: %2").arg(port).arg(listener.errorString()));
  return listener.serverError() == QAbstractSocket::SocketAccessError ? PortState::notPermitted
                                                                      : PortState::held;
}

QCoro::Task<bool> ProcessUseCase::isPortAvailable(quint16 port, QHostAddress address) {
  co_return probePort(port, address) == PortState::free;
}

QCoro::Task<PortState> ProcessUseCase::portState(quint16 port, QHostAddress address) {
  co_return probePort(port, address);
}

QCoro::Task<VeskProcessInfo> ProcessUseCase::findProcessByPort(quint16 port) {
  const QString portText = QString::number(port);
  IProcessService::AddressMatcher matcher;
  switch (os_) {
    case OsKind::macos:
      matcher = [wanted = QStringLiteral("*.") + portText](const QString &local) {
        return local == wanted;
      };
      break;
    case OsKind::windows:
      matcher = [wanted = QStringLiteral("0.0.0.0:") + portText](const QString &local) {
        return local == wanted;
      };
      break;
    case OsKind::linux:
    case OsKind::other:
      matcher = [suffix = QLatin1Char(':') + portText](const QString &local) {
        return local.endsWith(suffix);
      };
      break;
  }
  co_return co_await processes_->findProcessByPort(std::move(matcher), port);
}

QCoro::Task<bool> ProcessUseCase::killProcess(qint64 pid) {
  co_return co_await processes_->killProcess(pid);
}
