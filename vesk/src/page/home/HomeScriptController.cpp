#include "page/home/HomeScriptController.h"

#include <QPointer>
#include <QVariantMap>

#include "model/VeskConfig.h"
#include "startup/ServiceRegistry.h"
#include "usecase/ConfigUseCase.h"
#include "utils/Detached.h"

HomeScriptController::HomeScriptController(QObject *parent)
    : HomeScriptController(ServiceRegistry::instance().get<ConfigUseCase>(), parent) {}

HomeScriptController::HomeScriptController(std::shared_ptr<ConfigUseCase> config, QObject *parent)
    : QObject(parent), config_(std::move(config)) {
  startDetached(load(), QStringLiteral("loading the scripts"));
}

QCoro::Task<> HomeScriptController::load() {
  QPointer<HomeScriptController> self(this);
  const VeskConfig config = co_await config_->getVeskConfig();
  if (!self) co_return;
  QVariantList scripts;
  for (const Script &script : config.scripts.value_or(QList<Script>())) {
    scripts.append(QVariantMap{{QStringLiteral("name"), script.name.value_or(QString())},
                               {QStringLiteral("desc"), script.desc.value_or(QString())},
                               {QStringLiteral("enable"), script.enable.value_or(false)},
                               {QStringLiteral("path"), script.path.value_or(QString())}});
  }
  scripts_ = scripts;
  emit scriptsChanged();
}

void HomeScriptController::setEnabled(int index, bool enabled) {
  if (index < 0 || index >= scripts_.size()) return;
  QVariantMap script = scripts_.at(index).toMap();
  config_->setScriptEnabled(script.value(QStringLiteral("path")).toString(), enabled);
  script.insert(QStringLiteral("enable"), enabled);
  scripts_[index] = script;
  emit scriptsChanged();
}
