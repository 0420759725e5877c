#include "service/RunStateFile.h"

#include <signal.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <cerrno>
#include <stdexcept>

void RunStateFile::record(ProxyPattern pattern) const {
  const QJsonObject state{{QStringLiteral("mode"), keyOf(pattern)},
                          {QStringLiteral("pid"), QCoreApplication::applicationPid()}};
  QSaveFile file(path_);
  const QByteArray content = QJsonDocument(state).toJson(QJsonDocument::Compact);
  if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
    throw std::runtime_error(QStringLiteral("cannot record the run in %1: %2")
                                 .arg(path_, file.errorString())
                                 .toStdString());
  }
}

void RunStateFile::clear() const {
  QFile::remove(path_);
}

std::optional<RunStateFile::Run> RunStateFile::read() const {
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QJsonObject state = QJsonDocument::fromJson(file.readAll()).object();
  const auto pattern = proxyPatternFromKey(state.value(QStringLiteral("mode")).toString());
  if (!pattern) return std::nullopt;
  return Run{*pattern, state.value(QStringLiteral("pid")).toInteger()};
}

bool RunStateFile::isRunning(const Run &run) {
  if (run.processId <= 0 || run.processId == QCoreApplication::applicationPid()) return false;
  return ::kill(pid_t(run.processId), 0) == 0 || errno == EPERM;
}
