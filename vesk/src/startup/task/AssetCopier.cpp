#include "startup/task/AssetCopier.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "utils/Log.h"

namespace {

const QString kScripts = QStringLiteral("scripts");

}  // namespace

void AssetCopier::copyAssets(const QString &projectDirectory, QChar separator) const {
  if (!QDir(projectDirectory).exists()) {
    printD(QStringLiteral("文件夹不存在") + projectDirectory);
    QDir().mkpath(projectDirectory);
  }
  const QDir assets(assetRoot_ + QLatin1Char('/') + kScripts);
  const QStringList names = assets.entryList(QDir::Files | QDir::Hidden, QDir::Name);
  if (names.isEmpty()) return;
  const QString folder = projectDirectory + separator + kScripts;
  QDir().mkpath(folder);
  for (const QString &name : names) {
    if (name.startsWith(QLatin1Char('.'))) continue;
    QFile source(assets.filePath(name));
    QSaveFile target(folder + separator + name);
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly) ||
        target.write(source.readAll()) < 0 || !target.commit()) {
      printD(
          QStringLiteral("cannot copy the bundled script %1: %2").arg(name, target.errorString()));
    }
  }
}
