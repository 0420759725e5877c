#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

// Where the application keeps its files. Each path operation creates the
// folders it names when they are missing; none creates or changes a file.
class IPathService {
 public:
  virtual ~IPathService() = default;

  virtual QString getProjectPath() = 0;
  virtual QString getUserConfigPath() = 0;
  virtual QString getConfigPath() = 0;
  virtual QString getScriptDirectoryPath() = 0;
  virtual QString getMitmPortPath() = 0;
  virtual QString getCACertPath() = 0;
  virtual QString getCACertKeyPath() = 0;
  virtual QString getCertificatePath() = 0;
  virtual QString getCertificateKeyPath() = 0;
  virtual QChar separator() const = 0;

  // Opens a directory in the platform's file browser; true when the opener
  // exited with code 0. Throws when `path` is not a directory or the
  // platform has no opener.
  virtual QCoro::Task<bool> openDirectory(QString path) = 0;
};
