#include "page/home/UpgradeManager.h"

#include <qcoro/qcorotimer.h>

#include <QTimer>

#include "page/home/IUpdateDriver.h"

QCoro::Task<> UpgradeManager::start() {
  if (!active()) co_return;
  QTimer delay;
  delay.setSingleShot(true);
  delay.start(kDelayMs);
  co_await delay;
  _handleClickSetFeedURL();
  _handleClickCheckForUpdates();
}

void UpgradeManager::_handleClickSetFeedURL() {
  if (active()) driver_->setFeedURL(feed_);
}

void UpgradeManager::_handleClickCheckForUpdates() {
  if (active()) driver_->checkForUpdatesInBackground();
}

bool UpgradeManager::active() const {
  return os_ == OsKind::macos && driver_ && !feed_.isEmpty();
}
