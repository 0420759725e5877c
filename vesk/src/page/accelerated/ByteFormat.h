#pragma once

#include <QString>

// A byte count as the accelerated screen shows it: "0 B", "1023 B", "2 KB",
// "1.00 MB"; whole numbers up to KB, two decimals from MB on, PB at most.
QString formatBytes(qint64 bytes);
