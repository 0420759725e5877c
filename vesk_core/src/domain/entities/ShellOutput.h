#pragma once

#include <QString>

// What one finished command printed, and its exit code.
struct ShellOutput {
  int exitCode = 0;
  QString standardOutput;
  QString standardError;
};
