#include "page/shell/PageRouter.h"

#include <QJSEngine>

#include "startup/ServiceRegistry.h"

PageRouter::PageRouter(QString firstPage, QObject *parent) : QAbstractListModel(parent) {
  routes_.push_back(Route{nextId_++, std::move(firstPage), {}, Kind::page, 0, {}, {}});
}

PageRouter::~PageRouter() {
  // Whoever still waits for a route is going away with the window.
  for (Route &route : routes_) route.result.abandon();
}

PageRouter *PageRouter::create(QQmlEngine *, QJSEngine *) {
  PageRouter *router = ServiceRegistry::instance().get<PageRouter>().get();
  QJSEngine::setObjectOwnership(router, QJSEngine::CppOwnership);
  return router;
}

QCoro::Task<QVariant> PageRouter::push(QString page, QVariantMap arguments, Kind kind, double veil,
                                       ConfirmAction confirm) {
  const int id = open(page, arguments, kind, veil, std::move(confirm));
  const Pending<QVariant> result = routes_.at(size_t(indexOf(id))).result;
  co_return co_await result.wait();
}

int PageRouter::open(const QString &page, const QVariantMap &arguments, Kind kind, double veil,
                     ConfirmAction confirm) {
  const int row = int(routes_.size());
  beginInsertRows(QModelIndex(), row, row);
  routes_.push_back(Route{nextId_++, page, arguments, kind, veil, std::move(confirm), {}});
  endInsertRows();
  emit depthChanged();
  return routes_.back().id;
}

int PageRouter::openOverlay(const QString &page, const QVariantMap &arguments, double veil) {
  return open(page, arguments, Kind::overlay, veil);
}

void PageRouter::close(int routeId, const QVariant &result) {
  const int index = indexOf(routeId);
  if (index <= 0) return;
  // The routes opened above it close with it.
  removeFrom(index, result);
}

void PageRouter::confirm(int routeId) {
  const int index = indexOf(routeId);
  if (index <= 0) return;
  if (const ConfirmAction action = routes_.at(size_t(index)).confirm) {
    action(routeId);
    return;
  }
  close(routeId, true);
}

void PageRouter::popToFirst() {
  if (routes_.size() > 1) removeFrom(1, QVariant());
}

bool PageRouter::isOpen(int routeId) const {
  return indexOf(routeId) >= 0;
}

bool PageRouter::isCovered(int index) const {
  for (size_t i = size_t(std::max(index, -1) + 1); i < routes_.size(); ++i) {
    if (routes_[i].kind == Kind::page) return true;
  }
  return false;
}

QString PageRouter::topPage() const {
  return routes_.back().page;
}

QStringList PageRouter::pages() const {
  QStringList pages;
  for (const Route &route : routes_) pages.append(route.page);
  return pages;
}

QVariantMap PageRouter::topArguments() const {
  return routes_.back().arguments;
}

int PageRouter::topRouteId() const {
  return routes_.back().id;
}

int PageRouter::indexOf(int routeId) const {
  for (size_t i = 0; i < routes_.size(); ++i) {
    if (routes_[i].id == routeId) return int(i);
  }
  return -1;
}

void PageRouter::removeFrom(int first, const QVariant &closedResult) {
  beginRemoveRows(QModelIndex(), first, int(routes_.size()) - 1);
  std::vector<Route> removed(std::make_move_iterator(routes_.begin() + first),
                             std::make_move_iterator(routes_.end()));
  routes_.erase(routes_.begin() + first, routes_.end());
  endRemoveRows();
  emit depthChanged();
  // Waiters resume only now: one may open the next route at once. The
  // routes above the closed one end with no result.
  for (auto route = removed.rbegin(); route != removed.rend(); ++route) {
    const QVariant result = route->id == removed.front().id ? closedResult : QVariant();
    emit closed(route->id, result);
    route->result.set(result);
  }
}

int PageRouter::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(routes_.size());
}

QVariant PageRouter::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= int(routes_.size())) return {};
  const Route &route = routes_.at(size_t(index.row()));
  switch (role) {
    case PageRole:
      return route.page;
    case ArgumentsRole:
      return route.arguments;
    case OverlayRole:
      return route.kind == Kind::overlay;
    case VeilRole:
      return route.veil;
    case RouteIdRole:
      return route.id;
    default:
      return {};
  }
}

QHash<int, QByteArray> PageRouter::roleNames() const {
  return {{PageRole, "page"},
          {ArgumentsRole, "arguments"},
          {OverlayRole, "overlay"},
          {VeilRole, "veil"},
          {RouteIdRole, "routeId"}};
}
