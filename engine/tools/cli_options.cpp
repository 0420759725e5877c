#include "cli_options.h"

namespace vesk::cli {

std::optional<CliOptions> CliOptions::parse(const std::vector<std::string> &args,
                                            const std::set<std::string> &value_flags,
                                            const std::set<std::string> &switches,
                                            std::string &error) {
  CliOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string &arg = args[i];
    if (switches.count(arg)) {
      options.switches_.insert(arg);
    } else if (value_flags.count(arg)) {
      if (i + 1 >= args.size()) {
        error = arg + " needs a value";
        return std::nullopt;
      }
      options.values_.emplace(arg, args[++i]);
    } else {
      error = "unexpected argument: " + arg;
      return std::nullopt;
    }
  }
  return options;
}

std::optional<std::string> CliOptions::value(const std::string &flag) const {
  auto [first, last] = values_.equal_range(flag);
  if (first == last) return std::nullopt;
  return std::prev(last)->second;
}

std::vector<std::string> CliOptions::values(const std::string &flag) const {
  std::vector<std::string> found;
  auto [first, last] = values_.equal_range(flag);
  for (auto it = first; it != last; ++it) found.push_back(it->second);
  return found;
}

}  // namespace vesk::cli
