#pragma once

#include <QString>

// The desktops whose proxy settings differ. On Linux every desktop but KDE
// Plasma keeps them in GNOME's settings (or reads those); Plasma keeps its
// own in kioslaverc.
enum class DesktopKind { kde, other };

// The desktop named by XDG_CURRENT_DESKTOP, a colon-separated list such as
// "ubuntu:GNOME": KDE when the list holds "KDE", whatever the case.
DesktopKind desktopKindOf(const QString &currentDesktop);
