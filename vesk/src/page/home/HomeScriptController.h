#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QObject>
#include <QVariantList>
#include <memory>

class ConfigUseCase;

// The plugins page: the configuration's scripts in their order, each with
// its switch. A switch changes the shared configuration, which the next
// start reads.
class HomeScriptController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // Each script as a map of "name", "desc", "enable" and "path".
  Q_PROPERTY(QVariantList scripts READ scripts NOTIFY scriptsChanged)

 public:
  // For QML: the configuration use case comes from the registry.
  explicit HomeScriptController(QObject *parent = nullptr);
  HomeScriptController(std::shared_ptr<ConfigUseCase> config, QObject *parent = nullptr);

  QCoro::Task<> load();
  Q_INVOKABLE void setEnabled(int index, bool enabled);
  const QVariantList &scripts() const { return scripts_; }

 signals:
  void scriptsChanged();

 private:
  std::shared_ptr<ConfigUseCase> config_;
  QVariantList scripts_;
};
