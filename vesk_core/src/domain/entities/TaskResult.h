#pragma once

#include <QString>
#include <optional>

#include "domain/entities/ServerResult.h"

// The outcome of a run's start; a failed server start carries its result.
struct TaskResult {
  TaskStatus status = TaskStatus::success;
  std::optional<ServerResult> serverResult;

  QString toString() const {
    return QStringLiteral("TaskResult{status: ") + ::toString(status) +
           QStringLiteral(", serverResult: ") +
           (serverResult ? serverResult->toString() : QStringLiteral("null")) + QLatin1Char('}');
  }
};
