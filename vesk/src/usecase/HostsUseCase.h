#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <memory>

#include "domain/enum/OsKind.h"

class IHostsService;
class IPathService;
class IShellRunner;

// Puts the application's entries into the hosts file and takes them out,
// recovering from a refused write: on macOS and Linux by a one-time
// permission change, on Windows through the elevated hosts helper.
class HostsUseCase {
 public:
  static constexpr const char *kHelperName = "vesk_helper_cli.exe";

  // `workDirectory` holds the helper and receives its batch and script
  // files (the current directory in the application).
  HostsUseCase(std::shared_ptr<IHostsService> hosts, std::shared_ptr<IPathService> paths,
               std::shared_ptr<IShellRunner> runner, OsKind os, QString workDirectory);

  bool checkHosts();
  // Whether the entries are in place (the block is gone for an empty
  // list).
  QCoro::Task<bool> modifyHosts(QStringList entries);
  QCoro::Task<bool> modifyHostsAccessPermissions();
  QString getHostsPath();
  // Opens the folder that holds the hosts file, without waiting.
  void openHostsDirectory();

  QString helperPath() const { return helperPath_; }

 private:
  QCoro::Task<bool> runElevatedHelper(QStringList entries);

  std::shared_ptr<IHostsService> hosts_;
  std::shared_ptr<IPathService> paths_;
  std::shared_ptr<IShellRunner> runner_;
  OsKind os_;
  QString workDirectory_;
  QString helperPath_;
};
