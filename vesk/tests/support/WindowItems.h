#pragma once

#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QtTest>

// Finding and clicking the window's items by their object names.
namespace test {

// The visible item of `window` with this object name, or null.
inline QQuickItem *visibleItem(QQuickWindow *window, const QString &objectName) {
  if (!window) return nullptr;
  QList<QQuickItem *> pending{window->contentItem()};
  while (!pending.isEmpty()) {
    QQuickItem *candidate = pending.takeLast();
    if (!candidate->isVisible()) continue;
    if (candidate->objectName() == objectName) return candidate;
    pending.append(candidate->childItems());
  }
  return nullptr;
}

// A left click in the middle of `item`.
inline void click(QQuickItem *item) {
  const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
  QTest::mouseClick(item->window(), Qt::LeftButton, {}, centre.toPoint());
}

// The "text" of the visible item with this object name; "<no NAME>" when
// there is none.
inline QString textOf(QQuickWindow *window, const QString &objectName) {
  QQuickItem *item = visibleItem(window, objectName);
  return item ? item->property("text").toString() : QStringLiteral("<no %1>").arg(objectName);
}

}  // namespace test
