#include "utils/SpUtil.h"

SpUtil &SpUtil::getInstance() {
  // A function-local static is opened once, also when first calls race.
  static SpUtil store;
  return store;
}

SpUtil::SpUtil()
    : settings_(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                            QStringLiteral("Velkor"), QStringLiteral("velkor"))) {}

QString SpUtil::getString(const QString &key) const {
  return settings_->value(key).toString();
}

void SpUtil::putString(const QString &key, const QString &value) {
  settings_->setValue(key, value);
  settings_->sync();
}
