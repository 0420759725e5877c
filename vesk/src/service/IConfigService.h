#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <stdexcept>

#include "model/OfficialConfig.h"
#include "model/VersionInfo.h"

// The official configuration could not be had: the server did not answer,
// or answered with something that is not a configuration.
class OfficialConfigError : public std::runtime_error {
 public:
  explicit OfficialConfigError(const QString &message)
      : std::runtime_error(message.toStdString()) {}
};

// The vendor's configuration server: the official configuration, script
// files and the update feed.
class IConfigService {
 public:
  virtual ~IConfigService() = default;

  // Throws OfficialConfigError on a network failure, a body that is not a
  // JSON object, or a value of the wrong type.
  virtual QCoro::Task<Config> getConfig() = 0;
  // The text at `url`, or the empty text on any failure.
  virtual QCoro::Task<QString> downLoadJsContent(QString url) = 0;
  // The newest release for this platform; empty texts when there is none.
  virtual QCoro::Task<VersionInfo> getVersionInfo() = 0;
};
