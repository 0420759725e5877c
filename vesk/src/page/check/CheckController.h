#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <functional>

#include "domain/enum/OsKind.h"
#include "domain/enum/RunStatus.h"

struct VeskConfig;

// The environment check panel: whether the root certificate is trusted
// (every mode) and, in hosts mode, whether the hosts file can be written and
// port 443 is free; with a repair for each problem it can address. Made
// afresh at each opening of the panel.
class CheckController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

 public:
  static constexpr int kCheckDelayMs = 300;

  // What the panel asks of the use cases.
  struct Services {
    OsKind os = OsKind::linux;
    // The website; its help page is the path "/help" on it.
    QString website;
    std::function<QCoro::Task<bool>()> checkHosts;
    std::function<QCoro::Task<bool>(QStringList lines)> modifyHosts;
    std::function<QCoro::Task<bool>()> isPortAvailable;
    std::function<QCoro::Task<bool>()> verifyCertificate;
    // Makes sure the root certificate is trusted; true when it is.
    std::function<QCoro::Task<bool>()> ensureCertificateTrust;
    std::function<QCoro::Task<VeskConfig>()> loadConfig;
    // The platform's URL opener; false when it could not open the address.
    std::function<bool(const QUrl &)> openUrl;
    std::function<QCoro::Task<>(int ms)> sleep;
  };

  // For QML: the services come from the registry, the mode from the home
  // screen's current run.
  explicit CheckController(QObject *parent = nullptr);
  CheckController(Services services, ProxyPattern pattern, QObject *parent = nullptr);

  QCoro::Task<> check();
  QCoro::Task<> tryFixCertificate();
  QCoro::Task<> tryFixHosts();
  // Opens the help page; throws "Could not launch <website>" when the
  // opener fails.
  QCoro::Task<> toHelp();
  // Runs the action of a row ("tryFixCertificate", "tryFixHosts",
  // "toHelp"), not awaited.
  Q_INVOKABLE void runAction(const QString &action);

  FixState certificateState() const { return certificateState_; }
  FixState hostsState() const { return hostsState_; }
  FixState portState() const { return portState_; }
  // The panel's rows, top to bottom: each a map of "title", "succeeded"
  // and, when the row offers one, "actionText" and "action".
  QVariantList rows() const;

 signals:
  void changed();

 private:
  void setState(FixState &state, FixState value);

  Services services_;
  ProxyPattern pattern_;
  FixState certificateState_ = FixState::none;
  FixState hostsState_ = FixState::none;
  FixState portState_ = FixState::none;
};
