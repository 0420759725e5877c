#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QObject>
#include <QUrl>
#include <functional>

#include "domain/entities/TrustStoreOutcome.h"
#include "domain/enum/OsKind.h"

class QJSEngine;
class QQmlEngine;

// The actions of the top bar's menu. One for the application: an action
// goes on after the menu that started it has closed.
class MenuController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  struct Services {
    OsKind os = OsKind::linux;
    QString website;
    // The platform's URL opener; false when it could not open the address.
    std::function<bool(const QUrl &)> openUrl;
    // Makes sure the root certificate is trusted; true when it is.
    std::function<QCoro::Task<bool>()> ensureCertificateTrust;
    // Checks the configuration, signing a new server certificate when
    // needed; not awaited.
    std::function<void()> generatorServerCert;
    std::function<QCoro::Task<>()> generateCaCert;
    std::function<QCoro::Task<>()> openConfigDirectory;
    // Trust in, or removal from, every trust store; one outcome per store.
    std::function<QCoro::Task<QList<TrustStoreOutcome>>()> trustInEveryStore;
    std::function<QCoro::Task<QList<TrustStoreOutcome>>()> removeFromEveryStore;
    // The home controller's folder openers.
    std::function<void()> openCertDirectory;
    std::function<void()> openHostsDirectory;
  };

  explicit MenuController(Services services, QObject *parent = nullptr);

  // The registry's controller, for QML.
  static MenuController *create(QQmlEngine *, QJSEngine *);

  // Throws "Could not launch <website>" when the opener fails.
  QCoro::Task<> openWebsite();
  // Says in a toast whether the root certificate is now trusted.
  QCoro::Task<> installCertificate();

  // Trusts the root in every store (or removes it from every store) and
  // says in a toast how it went, naming the stores that could not change.
  QCoro::Task<> trustEverywhere();
  QCoro::Task<> untrustEverywhere();

  // For QML: each entry's action, not awaited; a failure is logged.
  Q_INVOKABLE void run(const QString &entry);

 private:
  Services services_;
};
