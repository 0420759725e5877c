#include "page/shell/Toaster.h"

#include <QJSEngine>
#include <QTimer>

#include "startup/ServiceRegistry.h"

Toaster *Toaster::create(QQmlEngine *, QJSEngine *) {
  Toaster *toaster = ServiceRegistry::instance().get<Toaster>().get();
  QJSEngine::setObjectOwnership(toaster, QJSEngine::CppOwnership);
  return toaster;
}

void Toaster::show(const QString &text) {
  messages_.append(text);
  emit messagesChanged();
  // The oldest message is always the first to go.
  QTimer::singleShot(kShownMs, this, [this] {
    messages_.removeFirst();
    emit messagesChanged();
  });
}
