#pragma once

#include "startup/EntryPoint.h"

// The application object of a command run from a terminal: it has no
// interface to show.
class TerminalApp : public EntryPoint {
 public:
  void startInterface() override {}
};
