#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include "usecase/ProcessUseCase.h"

// What a terminal user is told about a port the web service needs: free,
// held by another program (named when the listing tools can), or not
// permitted for this user, each with what to do.
namespace PortAdvice {

struct Finding {
  PortState state = PortState::free;
  QString advice;
};

QCoro::Task<Finding> examine(ProcessUseCase &processes, quint16 port);

}  // namespace PortAdvice
