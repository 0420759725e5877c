#pragma once

#include <QSettings>
#include <QString>
#include <memory>

// The preferences store: texts kept by the platform between runs.
class SpUtil {
 public:
  // Opens the store on first use; later calls return the same one.
  static SpUtil &getInstance();

  // The stored text, or the empty text.
  QString getString(const QString &key) const;
  void putString(const QString &key, const QString &value);

 private:
  SpUtil();
  std::unique_ptr<QSettings> settings_;
};
