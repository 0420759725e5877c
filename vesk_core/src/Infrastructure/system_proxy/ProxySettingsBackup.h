#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>

#include "Infrastructure/system_proxy/ProxySettingsSnapshot.h"

// The user's own proxy and PAC settings from before the application
// changed them, kept in a file so that switching off puts them back, also
// after a restart or a crash.
class ProxySettingsBackup {
 public:
  static constexpr const char *kFileName = "proxy_settings_backup.json";

  ProxySettingsBackup(QString filePath, std::shared_ptr<ProxySettingsSnapshot> snapshot);

  // Records the current settings unless a record exists already: a record
  // left by a run that never switched off holds the user's settings, the
  // current ones are the application's. A failure is logged; the change
  // goes ahead without a record.
  QCoro::Task<> recordOnce();
  // Puts the recorded settings back and forgets them: the restore's answer,
  // or nothing when there is no record. A failed restore keeps the record
  // for the next try.
  QCoro::Task<std::optional<bool>> restore();

 private:
  QString filePath_;
  std::shared_ptr<ProxySettingsSnapshot> snapshot_;
};
