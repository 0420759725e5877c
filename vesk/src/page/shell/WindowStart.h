#pragma once

#include <QProcessEnvironment>

#include "domain/enum/OsKind.h"

// `velkor` without a command: the window, on a display.
namespace WindowStart {

// Whether a window can be shown: always on macOS and Windows, elsewhere
// when there is an X11 or Wayland display or a Qt platform is chosen.
bool displayAvailable(OsKind os, const QProcessEnvironment &environment);

// Runs the window application until it ends; its exit code.
int run(int &argc, char **argv, const QString &version);

}  // namespace WindowStart
