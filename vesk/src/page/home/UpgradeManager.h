#pragma once

#include <qcoro/qcorotask.h>

#include <QUrl>
#include <memory>

#include "domain/enum/OsKind.h"

class IUpdateDriver;

// The macOS update set-up, once per launch: the update feed goes to the
// update framework, which then checks in the background. Does nothing on
// other systems, or when the framework is absent (no driver).
class UpgradeManager {
 public:
  static constexpr int kDelayMs = 1000;

  UpgradeManager(OsKind os, QUrl feed, std::shared_ptr<IUpdateDriver> driver)
      : os_(os), feed_(std::move(feed)), driver_(std::move(driver)) {}

  // Called once the first frame is on screen.
  QCoro::Task<> start();
  void _handleClickSetFeedURL();
  void _handleClickCheckForUpdates();

 private:
  bool active() const;

  OsKind os_;
  QUrl feed_;
  std::shared_ptr<IUpdateDriver> driver_;
};
