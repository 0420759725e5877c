#pragma once

#include <string>
#include <vector>

namespace vesk::test {

struct ProcessResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs a program (looked up in PATH) to its end and collects its output.
ProcessResult run_process(const std::vector<std::string> &argv);

}  // namespace vesk::test
