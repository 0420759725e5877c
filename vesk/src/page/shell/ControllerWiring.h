#pragma once

#include <QString>
#include <QUrl>

#include "domain/enum/OsKind.h"
#include "service/Settings.h"

class ServiceRegistry;

// The screens' controllers and what they are built from: the one place of
// the window application that knows the concrete services.
namespace ControllerWiring {

struct Options {
  Settings settings;
  OsKind os = OsKind::linux;
  QString version;
};

// Registers the router, the toasts, the statistics, the home, window and
// menu controllers and the check panel's services. Needs the services of
// the start-up wiring.
void registerControllers(ServiceRegistry &registry, const Options &options);

// The update feed on the configuration server; empty without one.
QUrl updateFeed(const Settings &settings);

}  // namespace ControllerWiring
