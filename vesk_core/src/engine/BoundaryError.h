#pragma once

#include <QString>
#include <QVariant>
#include <stdexcept>

// An engine operation that failed: the engine's code ("RESULT_ERROR" for an
// ordinary failure, "PANIC_ERROR" for an unexpected one), its message and
// details (usually null).
class BoundaryError : public std::runtime_error {
 public:
  BoundaryError(QString code, QString message, QVariant details);

  const QString &code() const { return code_; }
  const QString &message() const { return message_; }
  const QVariant &details() const { return details_; }

  // "code, message, details"
  QString toString() const;

 private:
  QString code_;
  QString message_;
  QVariant details_;
};
