#pragma once

#include <QChar>
#include <QString>

// Restores the application's bundled script files into the project
// directory: every file under <asset root>/scripts goes to
// <project>/scripts, replacing what is there. Hidden files are skipped.
class AssetCopier {
 public:
  explicit AssetCopier(QString assetRoot) : assetRoot_(std::move(assetRoot)) {}

  // Logs and skips a file that cannot be written.
  void copyAssets(const QString &projectDirectory, QChar separator) const;

 private:
  QString assetRoot_;
};
