#pragma once

#include "domain/entities/ShellCommand.h"
#include "domain/enum/OsKind.h"

// How a command gains administrator rights: through the system's password
// dialog on macOS and Linux, directly when this process already has them.
class AdministratorRights {
 public:
  AdministratorRights(OsKind os, bool alreadyAdministrator);

  // The rights of this process: an administrator when it runs as root.
  static AdministratorRights ofThisProcess();

  // The command that runs `command` with administrator rights. macOS asks
  // for the password through osascript (the command passes through a
  // shell there, quoted word by word); Linux through pkexec, which takes
  // the program and its arguments as they are. A process that already is
  // an administrator, and Windows, run the command unchanged.
  ShellCommand runWithAdministrator(const ShellCommand &command) const;

  OsKind os() const { return os_; }

 private:
  OsKind os_;
  bool alreadyAdministrator_;
};
