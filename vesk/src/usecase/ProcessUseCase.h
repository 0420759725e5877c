#pragma once

#include <qcoro/qcorotask.h>

#include <QHostAddress>
#include <memory>

#include "domain/entities/VeskProcessInfo.h"
#include "domain/enum/OsKind.h"

class IProcessService;

// Whether a listener can open a port: it can, another program holds it,
// or this user may not open it (a port below 1024 on Linux, for example).
enum class PortState { free, held, notPermitted };

// The ports the local web service needs: whether one is free, which
// process holds it, and ending that process.
class ProcessUseCase {
 public:
  static constexpr quint16 kHttpsPort = 443;

  // Opens and closes a TCP listener at `port` on `address`; a refusal is
  // logged.
  static PortState probePort(quint16 port, const QHostAddress &address);

  ProcessUseCase(std::shared_ptr<IProcessService> processes, OsKind os);

  // Whether a TCP listener can be opened at `port` right now, by default on
  // every address (0.0.0.0), so that a holder on any one address counts.
  // Never fails: a refusal is logged and answers false.
  QCoro::Task<bool> isPortAvailable(quint16 port = kHttpsPort,
                                    QHostAddress address = QHostAddress(QHostAddress::AnyIPv4));
  // The same check, telling a held port from one this user may not open.
  QCoro::Task<PortState> portState(quint16 port = kHttpsPort,
                                   QHostAddress address = QHostAddress(QHostAddress::AnyIPv4));
  // The process listening on `port` on every address (macOS "*.443",
  // Windows "0.0.0.0:443"; on Linux any address, "127.0.0.1:443" too), or
  // the not-found value. Throws what the lookup throws.
  QCoro::Task<VeskProcessInfo> findProcessByPort(quint16 port);
  QCoro::Task<bool> killProcess(qint64 pid);

 private:
  std::shared_ptr<IProcessService> processes_;
  OsKind os_;
};
