#pragma once

#include <QString>

// Shows the user a short message through the application object (a toast
// in the window, a line in a terminal); logged when there is none yet.
void showToast(const QString &text);
