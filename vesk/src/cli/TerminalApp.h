#pragma once

#include "startup/EntryPoint.h"

// The application object of a command run from a terminal: it has no
// interface to show, and its toasts are lines on standard error.
class TerminalApp : public EntryPoint {
 public:
  void startInterface() override {}
  void showToast(const QString &text) override;
};
