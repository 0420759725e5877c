#include "Infrastructure/ps/ProcessKiller.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <signal.h>
#include <sys/types.h>
#endif

bool ProcessKiller::kill(qint64 pid) {
  if (pid < 1) return false;
#ifdef Q_OS_WIN
  HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
  if (!process) return false;
  const bool ended = TerminateProcess(process, 1) != 0;
  CloseHandle(process);
  return ended;
#else
  return ::kill(static_cast<pid_t>(pid), SIGKILL) == 0;
#endif
}
