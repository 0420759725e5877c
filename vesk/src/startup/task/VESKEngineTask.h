#pragma once

#include "startup/LaunchTask.h"

// Asks the engine to initialise, without waiting for its answer.
class VESKEngineTask : public LaunchTask {
 public:
  QCoro::Task<> initialize(LaunchContext &context) override;
};
