#pragma once

#include <memory>
#include <vector>

#include "startup/LaunchTask.h"

// Runs the start-up tasks in the order they were added.
class AppLauncher {
 public:
  explicit AppLauncher(LaunchContext context) : context_(context) {}

  void addTask(std::unique_ptr<LaunchTask> task) { tasks_.push_back(std::move(task)); }
  // Each task's initialize, in order; a failure stops the launch and
  // reaches the caller.
  QCoro::Task<> launch();

 private:
  LaunchContext context_;
  std::vector<std::unique_ptr<LaunchTask>> tasks_;
};
