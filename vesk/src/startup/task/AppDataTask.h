#pragma once

#include <QString>

#include "startup/LaunchTask.h"

// Prepares the project directory: restores the bundled script files into
// it and loads the set of scripts the user switched off.
class AppDataTask : public LaunchTask {
 public:
  // `assetRoot` holds the bundled "scripts" folder.
  explicit AppDataTask(QString assetRoot) : assetRoot_(std::move(assetRoot)) {}
  QCoro::Task<> initialize(LaunchContext &context) override;

 private:
  QString assetRoot_;
};
