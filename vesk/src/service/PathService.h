#pragma once

#include "domain/enum/OsKind.h"
#include "service/IPathService.h"

// The application data folder: the project directory and the files and
// folders in it.
class PathService : public IPathService {
 public:
  // `opener` is the program that shows a directory in the file browser
  // ("open", "explorer", "xdg-open"); empty on a platform without one.
  PathService(QString projectDirectory, QChar separator, QString opener);

  // Documents/Velkor, or Library/Velkor on macOS.
  static QString defaultProjectDirectory(OsKind os);
  // The file browser's opener of the platform.
  static QString openerOf(OsKind os);

  QString getProjectPath() override;
  QString getUserConfigPath() override;
  QString getConfigPath() override;
  QString getScriptDirectoryPath() override;
  QString getMitmPortPath() override;
  QString getCACertPath() override;
  QString getCACertKeyPath() override;
  QString getCertificatePath() override;
  QString getCertificateKeyPath() override;
  QChar separator() const override { return separator_; }
  QCoro::Task<bool> openDirectory(QString path) override;

 private:
  QString inProject(const QString &name);
  QString inCertificates(const QString &name);

  QString projectDirectory_;
  QChar separator_;
  QString opener_;
};
