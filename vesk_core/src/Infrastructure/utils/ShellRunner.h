#pragma once

#include "domain/interfaces/IShellRunner.h"

// Runs commands as child processes of this one, found through the search
// path, with no input, their output read as text in the system's encoding.
class ShellRunner : public IShellRunner {
 public:
  QCoro::Task<QList<ShellOutput>> runScript(QList<ShellCommand> commands) override;
};
