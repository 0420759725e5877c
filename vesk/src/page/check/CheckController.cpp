#include "page/check/CheckController.h"

#include <qcoro/qcorotimer.h>

#include <QPointer>
#include <QTimer>
#include <QVariantMap>

#include "model/VeskConfig.h"
#include "page/home/HomeController.h"
#include "startup/ServiceRegistry.h"
#include "utils/Detached.h"
#include "utils/Log.h"
#include "utils/Toast.h"

namespace {

struct Row {
  QString title;
  QString actionText;
  QString action;
};

Row hostsRow(FixState state) {
  switch (state) {
    case FixState::unFix:
      return {QStringLiteral("hosts检测"), {}, {}};
    case FixState::tryFix:
      return {QStringLiteral("hosts修改失败"), QStringLiteral("尝试修复"),
              QStringLiteral("tryFixHosts")};
    case FixState::fixing:
      return {QStringLiteral("请验证hosts修改"), QStringLiteral("我已验证"),
              QStringLiteral("tryFixHosts")};
    default:
      return {QStringLiteral("正在检测Hostes..."), {}, {}};
  }
}

Row portRow(FixState state) {
  switch (state) {
    case FixState::unFix:
      return {QStringLiteral("端口检测"), {}, {}};
    case FixState::failed:
      return {QStringLiteral("端口检测失败"), QStringLiteral("查看异常原因"),
              QStringLiteral("toHelp")};
    default:
      return {QStringLiteral("正在检测端口占用…"), {}, {}};
  }
}

Row certificateRow(FixState state) {
  switch (state) {
    case FixState::unFix:
      return {QStringLiteral("证书检测"), {}, {}};
    case FixState::tryFix:
      return {QStringLiteral("证书添加失败"), QStringLiteral("尝试修复"),
              QStringLiteral("tryFixCertificate")};
    case FixState::fixing:
      return {QStringLiteral("请在终端输入密码"), QStringLiteral("我已输入"),
              QStringLiteral("tryFixCertificate")};
    default:
      return {QStringLiteral("正在检测证书安装..."), {}, {}};
  }
}

QVariantMap rowMap(const Row &row, FixState state) {
  QVariantMap map{{QStringLiteral("title"), row.title},
                  {QStringLiteral("succeeded"), state == FixState::unFix}};
  if (!row.actionText.isEmpty()) {
    map.insert(QStringLiteral("actionText"), row.actionText);
    map.insert(QStringLiteral("action"), row.action);
  }
  return map;
}

QCoro::Task<> modifyHosts(std::function<QCoro::Task<bool>(QStringList)> modify, QStringList lines) {
  co_await modify(lines);
}

QCoro::Task<> sleepFor(int ms) {
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(ms);
  co_await timer;
}

}  // namespace

CheckController::CheckController(QObject *parent)
    : CheckController(*ServiceRegistry::instance().get<Services>(),
                      ServiceRegistry::instance().get<HomeController>()->pattern(), parent) {}

CheckController::CheckController(Services services, ProxyPattern pattern, QObject *parent)
    : QObject(parent), services_(std::move(services)), pattern_(pattern) {
  if (!services_.sleep) services_.sleep = sleepFor;
  startDetached(check(), QStringLiteral("the environment check"));
}

QCoro::Task<> CheckController::check() {
  QPointer<CheckController> self(this);
  co_await services_.sleep(kCheckDelayMs);
  if (!self) co_return;
  if (pattern_ == ProxyPattern::hosts) {
    const bool writable = co_await services_.checkHosts();
    if (!self) co_return;
    setState(hostsState_, writable ? FixState::unFix : FixState::tryFix);
    const bool free = co_await services_.isPortAvailable();
    if (!self) co_return;
    setState(portState_, free ? FixState::unFix : FixState::failed);
  }
  try {
    const bool trusted = co_await services_.verifyCertificate();
    if (!self) co_return;
    setState(certificateState_, trusted ? FixState::unFix : FixState::tryFix);
  } catch (const std::exception &error) {
    printD(QString::fromStdString(error.what()));
  }
}

QCoro::Task<> CheckController::tryFixCertificate() {
  QPointer<CheckController> self(this);
  setState(certificateState_, FixState::fixing);
  const bool trusted = co_await services_.ensureCertificateTrust();
  if (!self) co_return;
  if (trusted) {
    co_await check();
    co_return;
  }
  // The row stays at "fixing": once the password is typed the user tries
  // again.
  showToast(services_.os == OsKind::windows ? QStringLiteral("证书安装失败")
                                            : QStringLiteral("请在终端中输入密码，安装证书！"));
}

QCoro::Task<> CheckController::tryFixHosts() {
  QPointer<CheckController> self(this);
  setState(hostsState_, FixState::fixing);
  const VeskConfig config = co_await services_.loadConfig();
  if (!self) co_return;
  QStringList lines;
  for (const Proxy &proxy : config.proxies.value_or(QList<Proxy>())) {
    lines.append(QStringLiteral("127.0.0.1 ") + proxy.host.value_or(QString()));
  }
  // Not awaited: the check that follows shows what the hosts file allows
  // by then.
  startDetached(modifyHosts(services_.modifyHosts, lines),
                QStringLiteral("changing the hosts file"));
  co_await check();
}

QCoro::Task<> CheckController::toHelp() {
  if (services_.website.isEmpty() ||
      !services_.openUrl(QUrl(services_.website + QStringLiteral("/help")))) {
    throw std::runtime_error(("Could not launch " + services_.website).toStdString());
  }
  co_return;
}

void CheckController::runAction(const QString &action) {
  if (action == QLatin1String("tryFixCertificate")) {
    startDetached(tryFixCertificate(), QStringLiteral("repairing the certificate"));
  } else if (action == QLatin1String("tryFixHosts")) {
    startDetached(tryFixHosts(), QStringLiteral("repairing the hosts file"));
  } else if (action == QLatin1String("toHelp")) {
    startDetached(toHelp(), QStringLiteral("opening the help page"));
  } else {
    printD(QStringLiteral("the check panel has no action ") + action);
  }
}

QVariantList CheckController::rows() const {
  QVariantList rows;
  if (pattern_ == ProxyPattern::hosts) {
    rows.append(rowMap(hostsRow(hostsState_), hostsState_));
    rows.append(rowMap(portRow(portState_), portState_));
  }
  rows.append(rowMap(certificateRow(certificateState_), certificateState_));
  return rows;
}

void CheckController::setState(FixState &state, FixState value) {
  state = value;
  emit changed();
}
