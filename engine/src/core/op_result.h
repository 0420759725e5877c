#pragma once

#include <optional>
#include <string>
#include <utility>

namespace vesk::core {

// The outcome of an engine operation that carries no value: success, or an
// ordinary error whose text reaches the interface as a RESULT_ERROR reply.
// Unexpected failures are exceptions instead; the call guard turns those into
// PANIC_ERROR replies.
class [[nodiscard]] OpResult {
 public:
  static OpResult success() { return OpResult{}; }
  static OpResult failure(std::string message) { return OpResult{std::move(message)}; }

  bool ok() const { return !error_; }
  const std::string &error() const { return *error_; }

 private:
  OpResult() = default;
  explicit OpResult(std::string message) : error_(std::move(message)) {}

  std::optional<std::string> error_;
};

}  // namespace vesk::core
