#pragma once

// The application object handed to the start-up: it puts the interface on
// screen (the window), or nothing for a command run from a terminal.
class EntryPoint {
 public:
  virtual ~EntryPoint() = default;
  virtual void startInterface() = 0;
};
