#pragma once

#include "domain/enum/RunStatus.h"

// `velkor check`: the environment check of the check panel, one line per
// item with its state and, for a problem, what to do. With --fix the
// repairs run first. Ends the event loop with 0 only when all is well.
namespace CheckCommand {

struct Options {
  ProxyPattern pattern = ProxyPattern::pac;
  bool fix = false;
  bool verbose = false;
};

void start(Options options);

}  // namespace CheckCommand
