#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <exception>

#include "service/Settings.h"

// What every terminal command does first, as the window does at start: read
// the settings, open the preferences, wire the services and run the
// start-up tasks.
namespace CommandStart {

// Throws SettingsError, or what the start-up throws.
QCoro::Task<Settings> start(bool logToConsole);

// A failure as the user should read it: what failed and what to do.
QString explain(const std::exception &error, const Settings &settings);

// Writes a text to standard output or standard error.
void print(FILE *stream, const QString &text);

}  // namespace CommandStart
