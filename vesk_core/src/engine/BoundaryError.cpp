#include "engine/BoundaryError.h"

#include "engine/EngineMessage.h"

namespace {

QString describeError(const QString &code, const QString &message, const QVariant &details) {
  return code + QLatin1String(", ") + message + QLatin1String(", ") +
         EngineMessage::describe(details);
}

}  // namespace

BoundaryError::BoundaryError(QString code, QString message, QVariant details)
    : std::runtime_error(describeError(code, message, details).toStdString()),
      code_(std::move(code)),
      message_(std::move(message)),
      details_(std::move(details)) {}

QString BoundaryError::toString() const {
  return describeError(code_, message_, details_);
}
