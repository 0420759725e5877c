#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vesk::cli {

// Flags of one command: "--name value" pairs (a flag may repeat) and bare
// "--switch" flags.
class CliOptions {
 public:
  // Reads `args`; `switches` names the flags that take no value. Returns an
  // explanation in `error` for an unknown flag, a missing value or a stray
  // argument.
  static std::optional<CliOptions> parse(const std::vector<std::string> &args,
                                         const std::set<std::string> &value_flags,
                                         const std::set<std::string> &switches,
                                         std::string &error);

  bool has(const std::string &flag) const { return switches_.count(flag) > 0; }
  // The last value given for `flag`, if any.
  std::optional<std::string> value(const std::string &flag) const;
  // Every value given for `flag`, in order.
  std::vector<std::string> values(const std::string &flag) const;

 private:
  std::multimap<std::string, std::string> values_;
  std::set<std::string> switches_;
};

}  // namespace vesk::cli
