#include "domain/entities/VeskProcessInfo.h"

QString VeskProcessInfo::toString() const {
  return QStringLiteral("VeskProcessInfo{port: %1, pid: %2, processName: %3}")
      .arg(port)
      .arg(pid)
      .arg(processName);
}
