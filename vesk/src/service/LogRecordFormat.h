#pragma once

#include <QDateTime>
#include <QString>
#include <source_location>

// Lays out one log record as a box of 120 columns: the caller, the time,
// then the message, one line of the box per line of the message.
namespace LogRecordFormat {

constexpr int kWidth = 120;

QString box(const QString &message, const std::source_location &where, const QDateTime &time,
            qint64 sinceStartMs);

// The same record coloured for a terminal.
QString coloured(const QString &record);

}  // namespace LogRecordFormat
