#include "Infrastructure/utils/AdministratorRights.h"

#include "Infrastructure/utils/ShellQuoting.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

AdministratorRights::AdministratorRights(OsKind os, bool alreadyAdministrator)
    : os_(os), alreadyAdministrator_(alreadyAdministrator) {}

AdministratorRights AdministratorRights::ofThisProcess() {
#ifdef Q_OS_UNIX
  return AdministratorRights(currentOs(), geteuid() == 0);
#else
  return AdministratorRights(currentOs(), false);
#endif
}

ShellCommand AdministratorRights::runWithAdministrator(const ShellCommand &command) const {
  if (alreadyAdministrator_) return command;
  switch (os_) {
    case OsKind::macos: {
      const QString script = QStringLiteral("do shell script ") +
                             ShellQuoting::appleScriptString(ShellQuoting::commandLine(command) +
                                                             QStringLiteral("  2>&1 ")) +
                             QStringLiteral(" with administrator privileges");
      return ShellCommand{QStringLiteral("/usr/bin/osascript"), {QStringLiteral("-e"), script}};
    }
    case OsKind::linux: {
      QStringList arguments{command.program};
      arguments.append(command.arguments);
      return ShellCommand{QStringLiteral("/usr/bin/pkexec"), arguments};
    }
    case OsKind::windows:
    case OsKind::other:
      break;
  }
  return command;
}
