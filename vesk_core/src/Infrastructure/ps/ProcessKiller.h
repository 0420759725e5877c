#pragma once

#include <QtGlobal>

// Ends a process at once: signal 9, which it cannot catch (terminated on
// Windows), with this process's own rights.
class ProcessKiller {
 public:
  // True when the end was delivered. A pid below 1 names no single process
  // (0 and -1 would signal whole groups) and is refused.
  static bool kill(qint64 pid);
};
