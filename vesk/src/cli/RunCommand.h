#pragma once

#include <QString>

#include "domain/enum/RunStatus.h"

// `velkor run`: one acceleration until SIGINT or SIGTERM, then everything
// undone. Ends the event loop with 0 after a clean stop, or 1 after a start
// that failed (what it changed is undone).
namespace RunCommand {

struct Options {
  ProxyPattern pattern = ProxyPattern::pac;
  bool scripts = true;
  bool skipCertificateCheck = false;
  bool verbose = false;
};

void start(Options options);

}  // namespace RunCommand
