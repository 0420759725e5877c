#include "cli/TrustCommand.h"

#include <qcoro/qcorotask.h>

#include "cli/CommandStart.h"
#include "cli/StatusLines.h"
#include "startup/ServiceRegistry.h"
#include "usecase/CertificateUseCase.h"

namespace TrustCommand {
namespace {

int report(const QList<TrustStoreOutcome> &outcomes) {
  StatusLines lines;
  for (const TrustStoreOutcome &outcome : outcomes) {
    lines.add(outcome.ok, outcome.store, outcome.detail);
  }
  return lines.allWell() ? 0 : 1;
}

QCoro::Task<int> trust(Options options) {
  co_await CommandStart::start(options.verbose);
  auto certificates = ServiceRegistry::instance().get<CertificateUseCase>();
  co_return report(co_await certificates->trustInEveryStore(options.userStoresOnly));
}

QCoro::Task<int> untrust(bool verbose) {
  co_await CommandStart::start(verbose);
  auto certificates = ServiceRegistry::instance().get<CertificateUseCase>();
  co_return report(co_await certificates->removeFromEveryStore());
}

}  // namespace

void startTrust(Options options) {
  CommandStart::finish(QStringLiteral("trust"), trust(options));
}

void startUntrust(bool verbose) {
  CommandStart::finish(QStringLiteral("untrust"), untrust(verbose));
}

}  // namespace TrustCommand
