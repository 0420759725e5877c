#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>

#include "domain/entities/VeskProcessInfo.h"

// The processes that hold TCP ports, found and ended through the system's
// own listing tools; nothing here needs administrator rights.
class IProcessService {
 public:
  using AddressMatcher = std::function<bool(const QString &localAddress)>;

  virtual ~IProcessService() = default;

  // The first listener whose local address `matcher` accepts, or the
  // not-found value. Throws ShellError when a tool cannot run or fails,
  // std::invalid_argument when a pid column is not a number.
  virtual QCoro::Task<VeskProcessInfo> findProcessByPort(AddressMatcher matcher, int port) = 0;
  // Ends the process at once (signal 9; terminated on Windows); true when
  // that was delivered.
  virtual QCoro::Task<bool> killProcess(qint64 pid) = 0;
};
