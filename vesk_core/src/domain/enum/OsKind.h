#pragma once

#include <QString>

// The operating system families the application knows. The service registry
// chooses each platform variant by the running one; every variant is
// compiled everywhere.
enum class OsKind { macos, windows, linux, other };

// The operating system this process runs on.
OsKind currentOs();

// "macos", "windows", "linux" or "other".
QString osName(OsKind os);
