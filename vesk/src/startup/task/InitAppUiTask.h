#pragma once

#include "startup/LaunchTask.h"

// Puts the interface on screen; completes one turn of the event loop later.
class InitAppUiTask : public LaunchTask {
 public:
  QCoro::Task<> initialize(LaunchContext &context) override;
};
