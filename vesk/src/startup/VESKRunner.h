#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>

#include "service/Settings.h"

class EntryPoint;

// Wires the service registry and runs the start-up tasks: the interface,
// the engine's initialisation, the project directory's data.
class VESKRunner {
 public:
  struct Options {
    Settings settings;
    bool logToConsole = true;
    QString applicationVersion;
    QString assetRoot = QStringLiteral(":/assets");
  };

  // Empties the registry, fills it and runs the start-up tasks in order.
  // Throws what a registration or a task throws (the engine library that
  // cannot be opened, for one).
  static QCoro::Task<> run(std::shared_ptr<EntryPoint> app, Options options);

  // Fills the registry; exposed for tests of the wiring.
  static void registerServices(std::shared_ptr<EntryPoint> app, const Options &options);
};
