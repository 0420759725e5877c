#pragma once

#include <QString>
#include <source_location>

// The application's one logging call: forwards to the registered log
// service, or to standard error before there is one.
void printD(const QString &message,
            const std::source_location &where = std::source_location::current());
