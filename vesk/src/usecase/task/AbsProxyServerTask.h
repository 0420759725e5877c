#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>

#include "domain/entities/ServerResult.h"

// The engine servers of a run.
class AbsProxyServerTask {
 public:
  virtual ~AbsProxyServerTask() = default;
  virtual QString typeName() const = 0;
  // The servers' start results; a failed one ends the list.
  virtual QCoro::Task<QList<ServerResult>> start() = 0;
  virtual QCoro::Task<> stop() = 0;
};
