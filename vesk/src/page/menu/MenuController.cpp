#include "page/menu/MenuController.h"

#include <QJSEngine>

#include "startup/ServiceRegistry.h"
#include "utils/Detached.h"
#include "utils/Log.h"
#include "utils/Toast.h"

MenuController::MenuController(Services services, QObject *parent)
    : QObject(parent), services_(std::move(services)) {}

MenuController *MenuController::create(QQmlEngine *, QJSEngine *) {
  MenuController *controller = ServiceRegistry::instance().get<MenuController>().get();
  QJSEngine::setObjectOwnership(controller, QJSEngine::CppOwnership);
  return controller;
}

QCoro::Task<> MenuController::openWebsite() {
  if (services_.website.isEmpty() || !services_.openUrl(QUrl(services_.website))) {
    throw std::runtime_error(("Could not launch " + services_.website).toStdString());
  }
  co_return;
}

QCoro::Task<> MenuController::installCertificate() {
  const bool trusted = co_await services_.ensureCertificateTrust();
  if (trusted) {
    showToast(QStringLiteral("证书安装成功"));
  } else if (services_.os == OsKind::windows) {
    showToast(QStringLiteral("证书安装失败"));
  } else {
    showToast(QStringLiteral("请在终端中输入密码，安装证书！"));
  }
}

namespace {

// "done" when every store changed, else the stores that did not.
QString summary(const QList<TrustStoreOutcome> &outcomes, const QString &done) {
  QStringList failed;
  for (const TrustStoreOutcome &outcome : outcomes) {
    if (!outcome.ok) failed << outcome.store;
  }
  return failed.isEmpty()
             ? done
             : QStringLiteral("以下位置未能更改: ") + failed.join(QStringLiteral(", "));
}

}  // namespace

QCoro::Task<> MenuController::trustEverywhere() {
  const auto outcomes = co_await services_.trustInEveryStore();
  showToast(summary(outcomes, QStringLiteral("证书已在所有位置受信任")));
}

QCoro::Task<> MenuController::untrustEverywhere() {
  const auto outcomes = co_await services_.removeFromEveryStore();
  showToast(summary(outcomes, QStringLiteral("证书已从所有位置移除")));
}

void MenuController::run(const QString &entry) {
  if (entry == QLatin1String("website")) {
    startDetached(openWebsite(), QStringLiteral("opening the website"));
  } else if (entry == QLatin1String("installCertificate")) {
    startDetached(installCertificate(), QStringLiteral("installing the certificate"));
  } else if (entry == QLatin1String("trustEverywhere")) {
    startDetached(trustEverywhere(), QStringLiteral("trusting the certificate everywhere"));
  } else if (entry == QLatin1String("untrustEverywhere")) {
    startDetached(untrustEverywhere(), QStringLiteral("removing the certificate everywhere"));
  } else if (entry == QLatin1String("generateServerCertificate")) {
    services_.generatorServerCert();
  } else if (entry == QLatin1String("generateCaCertificate")) {
    startDetached(services_.generateCaCert(), QStringLiteral("generating the CA certificate"));
  } else if (entry == QLatin1String("certificateFolder")) {
    services_.openCertDirectory();
  } else if (entry == QLatin1String("hostsFolder")) {
    services_.openHostsDirectory();
  } else if (entry == QLatin1String("configurationFolder")) {
    startDetached(services_.openConfigDirectory(),
                  QStringLiteral("opening the configuration folder"));
  } else {
    printD(QStringLiteral("the menu has no entry ") + entry);
  }
}
