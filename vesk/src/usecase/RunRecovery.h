#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>

#include "service/RunStateFile.h"

class ServiceRegistry;

// Undoes what a run of an earlier process left on the machine when that
// process ended without stopping it (killed, crashed, power lost).
class RunRecovery {
 public:
  RunRecovery(ServiceRegistry &registry, RunStateFile state)
      : registry_(registry), state_(std::move(state)) {}

  // What was undone, as one line; the empty text when nothing was left
  // behind or the run that left it is still going.
  QCoro::Task<QString> recover();

 private:
  ServiceRegistry &registry_;
  RunStateFile state_;
};
