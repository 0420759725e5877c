#pragma once

#include <memory>

#include "domain/enum/RunStatus.h"

class ServiceRegistry;
class VeskTask;

// The runs of the three modes.
namespace VeskTasks {

// The registry's run of a mode, shared by everyone who starts that mode.
std::shared_ptr<VeskTask> shared(ServiceRegistry &registry, ProxyPattern pattern);
// A new run of a mode, with its own parts.
std::shared_ptr<VeskTask> create(ServiceRegistry &registry, ProxyPattern pattern);

}  // namespace VeskTasks
