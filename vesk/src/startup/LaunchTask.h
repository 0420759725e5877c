#pragma once

#include <qcoro/qcorotask.h>

class ServiceRegistry;

// What a start-up task receives: the service registry.
struct LaunchContext {
  ServiceRegistry &registry;
};

// One step of the start-up; the next starts when it has completed.
class LaunchTask {
 public:
  virtual ~LaunchTask() = default;
  virtual QCoro::Task<> initialize(LaunchContext &context) = 0;
};
