#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QAbstractListModel>
#include <QVariant>
#include <functional>
#include <vector>

#include "Infrastructure/utils/Pending.h"

class QQmlEngine;
class QJSEngine;

// The stack of screens of the one window. The first route is the home
// screen and never closes; above it lie pages (the accelerated screen),
// which come in with a transition, and overlays (dialogs, menus, panels),
// which appear at once over a veil and leave the screens below alive. A
// route closes with a result or with none (an invalid QVariant).
class PageRouter : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(int depth READ depth NOTIFY depthChanged)
  Q_PROPERTY(QString topPage READ topPage NOTIFY depthChanged)

 public:
  enum class Kind { page, overlay };
  // Run when the user confirms a route; it decides when the route closes.
  using ConfirmAction = std::function<void(int routeId)>;
  enum Role { PageRole = Qt::UserRole + 1, ArgumentsRole, OverlayRole, VeilRole, RouteIdRole };

  explicit PageRouter(QString firstPage, QObject *parent = nullptr);
  ~PageRouter() override;

  // The registry's router, for QML.
  static PageRouter *create(QQmlEngine *, QJSEngine *);

  // Opens a route on top and completes with its result once it closes.
  QCoro::Task<QVariant> push(QString page, QVariantMap arguments, Kind kind, double veil = 0,
                             ConfirmAction confirm = {});
  // Opens a route on top without waiting for it; gives its id.
  int open(const QString &page, const QVariantMap &arguments, Kind kind, double veil = 0,
           ConfirmAction confirm = {});
  Q_INVOKABLE int openOverlay(const QString &page, const QVariantMap &arguments = {},
                              double veil = 0);

  Q_INVOKABLE void close(int routeId, const QVariant &result = QVariant());
  // Runs the route's confirm action; a route without one closes with true.
  Q_INVOKABLE void confirm(int routeId);
  // Closes every route above the first, each with no result.
  Q_INVOKABLE void popToFirst();
  Q_INVOKABLE bool isOpen(int routeId) const;
  // Whether a page (not an overlay) lies above the route at `index`.
  Q_INVOKABLE bool isCovered(int index) const;

  int depth() const { return int(routes_.size()); }
  QString topPage() const;
  // The pages from the first to the top, for tests and logs.
  QStringList pages() const;
  // The arguments of the top route.
  QVariantMap topArguments() const;
  int topRouteId() const;

  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 signals:
  void depthChanged();
  void closed(int routeId, const QVariant &result);

 private:
  struct Route {
    int id;
    QString page;
    QVariantMap arguments;
    Kind kind;
    double veil;
    ConfirmAction confirm;
    Pending<QVariant> result;
  };

  int indexOf(int routeId) const;
  // Removes the routes from `first` to the top, then hands each its result.
  void removeFrom(int first, const QVariant &closedResult);

  std::vector<Route> routes_;
  int nextId_ = 0;
};
