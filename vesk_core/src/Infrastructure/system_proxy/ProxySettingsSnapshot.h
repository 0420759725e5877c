#pragma once

#include <qcoro/qcorotask.h>

#include <QJsonObject>

// The proxy and PAC settings of one platform as they stand, read so that
// they can be put back exactly.
class ProxySettingsSnapshot {
 public:
  virtual ~ProxySettingsSnapshot() = default;

  // The current settings. Throws ShellError when they cannot be read.
  virtual QCoro::Task<QJsonObject> read() = 0;
  // Puts back settings that read() gave; true when the commands succeeded.
  virtual QCoro::Task<bool> restore(QJsonObject settings) = 0;
};
