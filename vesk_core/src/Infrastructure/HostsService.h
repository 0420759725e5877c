#pragma once

#include <QProcessEnvironment>
#include <memory>

#include "Infrastructure/utils/AdministratorRights.h"
#include "domain/interfaces/IHostsService.h"
#include "domain/interfaces/IShellRunner.h"

// The hosts file at a configured path. Its permission change gives the
// user an entry in the file's access-control list, leaving owner, group
// and mode bits as they are.
class HostsService : public IHostsService {
 public:
  // `hostsPath` empty: a platform without a hosts file. `userName`: the
  // account that gets write access.
  HostsService(std::shared_ptr<IShellRunner> runner, AdministratorRights rights, QString hostsPath,
               QString userName);

  // "/etc/hosts" on macOS and Linux; on Windows the system drive (or "C:")
  // followed by \Windows\System32\drivers\etc\hosts; empty elsewhere.
  static QString defaultHostsPath(OsKind os, const QProcessEnvironment &environment);

  QString getHostsPath() override;
  bool hasHostsAccessPermissions() override;
  QCoro::Task<bool> modifyHostsFileAccessPermissions() override;
  void modifyHosts(const QStringList &entries) override;

 private:
  ShellCommand grantWriteAccess();

  std::shared_ptr<IShellRunner> runner_;
  AdministratorRights rights_;
  QString hostsPath_;
  QString userName_;
};
