#pragma once

#include <QUrl>

// The macOS update framework, which shows and installs new releases itself.
class IUpdateDriver {
 public:
  virtual ~IUpdateDriver() = default;
  virtual void setFeedURL(const QUrl &feed) = 0;
  virtual void checkForUpdatesInBackground() = 0;
};
