#pragma once

#include <QString>

// The application object handed to the start-up: it puts the interface on
// screen (the window), or nothing for a command run from a terminal, and
// shows the user the short messages (toasts) of the use cases.
class EntryPoint {
 public:
  virtual ~EntryPoint() = default;
  virtual void startInterface() = 0;
  virtual void showToast(const QString &text) = 0;
};
