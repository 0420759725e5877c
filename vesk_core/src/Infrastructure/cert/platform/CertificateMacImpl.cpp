#include "Infrastructure/cert/platform/CertificateMacImpl.h"

#include "Infrastructure/utils/ShellQuoting.h"
#include "domain/entities/ShellError.h"

CertificateMacImpl::CertificateMacImpl(std::shared_ptr<IShellRunner> runner)
    : runner_(std::move(runner)) {}

QCoro::Task<bool> CertificateMacImpl::trustRootCertificate(QString file) {
  // Terminal runs the command in the user's shell: the path is one quoted
  // word of it.
  const QString install = QStringLiteral(
                              "sudo -S security add-trusted-cert -d -r trustRoot -k "
                              "/Library/Keychains/System.keychain  ") +
                          ShellQuoting::posixWord(file);
  const QString script = QStringLiteral("tell app \"Terminal\" to do script ") +
                         ShellQuoting::appleScriptString(install);
  try {
    const ShellCommand command{QStringLiteral("osascript"), {QStringLiteral("-e"), script}};
    co_await runner_->run(command);
  } catch (const ShellError &error) {
    if (!error.exitCode()) throw;
    co_return false;
  }
  co_return true;
}

QCoro::Task<bool> CertificateMacImpl::verifyCertificate(QString file) {
  const ShellCommand command{QStringLiteral("security"),
                             {QStringLiteral("verify-cert"), QStringLiteral("-c"), file}};
  const ShellOutput output = co_await runner_->run(command);
  co_return output.standardOutput.contains(QLatin1String("certificate verification successful"));
}
