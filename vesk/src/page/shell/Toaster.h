#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QStringList>

class QQmlEngine;
class QJSEngine;

// The short messages shown above every screen, newest last; each goes away
// on its own after a few seconds.
class Toaster : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QStringList messages READ messages NOTIFY messagesChanged)

 public:
  static constexpr int kShownMs = 2500;

  explicit Toaster(QObject *parent = nullptr) : QObject(parent) {}

  // The registry's toaster, for QML.
  static Toaster *create(QQmlEngine *, QJSEngine *);

  void show(const QString &text);
  const QStringList &messages() const { return messages_; }

 signals:
  void messagesChanged();

 private:
  QStringList messages_;
};
