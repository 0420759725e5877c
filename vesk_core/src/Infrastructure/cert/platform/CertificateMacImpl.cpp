#include "Infrastructure/cert/platform/CertificateMacImpl.h"

#include "Infrastructure/cert/Thumbprint.h"
#include "Infrastructure/utils/ShellQuoting.h"
#include "domain/entities/ShellError.h"

namespace {

const QString kSystemKeychain = QStringLiteral("System keychain");

}  // namespace

CertificateMacImpl::CertificateMacImpl(std::shared_ptr<IShellRunner> runner)
    : runner_(std::move(runner)) {}

QCoro::Task<bool> CertificateMacImpl::runInTerminal(QString command) {
  const QString script = QStringLiteral("tell app \"Terminal\" to do script ") +
                         ShellQuoting::appleScriptString(command);
  try {
    const ShellCommand osascript{QStringLiteral("osascript"), {QStringLiteral("-e"), script}};
    co_await runner_->run(osascript);
  } catch (const ShellError &error) {
    if (!error.exitCode()) throw;
    co_return false;
  }
  co_return true;
}

QCoro::Task<bool> CertificateMacImpl::trustRootCertificate(QString file) {
  // Terminal runs the command in the user's shell: the path is one quoted
  // word of it.
  co_return co_await runInTerminal(
      QStringLiteral("sudo -S security add-trusted-cert -d -r trustRoot -k "
                     "/Library/Keychains/System.keychain  ") +
      ShellQuoting::posixWord(file));
}

QCoro::Task<bool> CertificateMacImpl::verifyCertificate(QString file) {
  const ShellCommand command{QStringLiteral("security"),
                             {QStringLiteral("verify-cert"), QStringLiteral("-c"), file}};
  const ShellOutput output = co_await runner_->run(command);
  co_return output.standardOutput.contains(QLatin1String("certificate verification successful"));
}

QCoro::Task<QList<TrustStoreOutcome>> CertificateMacImpl::trustInEveryStore(QString file,
                                                                            bool userStoresOnly) {
  TrustStoreOutcome outcome{kSystemKeychain, false, {}};
  if (userStoresOnly) {
    outcome.detail = QStringLiteral("not changed: it needs the administrator password");
  } else {
    try {
      outcome.ok = co_await trustRootCertificate(file);
      outcome.detail = outcome.ok ? QStringLiteral("finish in the Terminal window")
                                  : QStringLiteral("not changed: Terminal could not be opened");
    } catch (const std::exception &error) {
      outcome.detail = QStringLiteral("not changed: ") + QString::fromStdString(error.what());
    }
  }
  co_return QList<TrustStoreOutcome>{outcome};
}

QCoro::Task<QList<TrustStoreOutcome>> CertificateMacImpl::removeFromEveryStore(QString file) {
  TrustStoreOutcome outcome{kSystemKeychain, true, QStringLiteral("held no root of ours")};
  const QString thumbprint = sha1Thumbprint(file);
  bool trusted = false;
  try {
    trusted = co_await verifyCertificate(file);
  } catch (const std::exception &) {
    // Not verifiable: not trusted.
  }
  if (!trusted || thumbprint.isEmpty()) co_return QList<TrustStoreOutcome>{outcome};
  try {
    outcome.ok = co_await runInTerminal(QStringLiteral("sudo -S security delete-certificate -Z ") +
                                        thumbprint.toUpper() +
                                        QStringLiteral(" /Library/Keychains/System.keychain"));
    outcome.detail = outcome.ok ? QStringLiteral("finish in the Terminal window")
                                : QStringLiteral("not changed: Terminal could not be opened");
  } catch (const std::exception &error) {
    outcome.ok = false;
    outcome.detail = QStringLiteral("not changed: ") + QString::fromStdString(error.what());
  }
  co_return QList<TrustStoreOutcome>{outcome};
}
