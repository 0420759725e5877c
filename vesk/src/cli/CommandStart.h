#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <exception>
#include <memory>

#include "service/Settings.h"

class EntryPoint;

// What every terminal command shares: the start as the window does it (the
// settings, the preferences, the services, the start-up tasks), the way a
// failure is told, and the end of the program.
namespace CommandStart {

// Throws SettingsError, or what the start-up throws.
QCoro::Task<Settings> start(bool logToConsole);

// The two halves of start, for the window, which builds its application
// object from the settings. Throws SettingsError.
Settings loadSettings();
// Runs the start-up with `app` on the settings loaded last.
QCoro::Task<> launch(std::shared_ptr<EntryPoint> app, bool logToConsole);

// The settings of the last start; the defaults before one.
const Settings &settings();

// A failure as the user should read it: what failed and what to do.
QString explain(const std::exception &error);

// Awaits a command's body and ends the event loop with its exit code; a
// failure it throws is printed as "velkor <command>: <what and what to do>"
// and ends it with 1.
void finish(QString command, QCoro::Task<int> body);

// Writes a text to standard output or standard error.
void print(FILE *stream, const QString &text);

}  // namespace CommandStart
