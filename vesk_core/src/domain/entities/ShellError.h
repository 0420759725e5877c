#pragma once

#include <QString>
#include <optional>
#include <stdexcept>

// A command that could not be started, ended abnormally, or exited with a
// non-zero code (then exitCode() holds it).
class ShellError : public std::runtime_error {
 public:
  explicit ShellError(const QString &message, std::optional<int> exitCode = std::nullopt)
      : std::runtime_error(message.toStdString()), exitCode_(exitCode) {}

  std::optional<int> exitCode() const { return exitCode_; }

 private:
  std::optional<int> exitCode_;
};
