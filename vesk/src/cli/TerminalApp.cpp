#include "cli/TerminalApp.h"

#include "cli/CommandStart.h"

void TerminalApp::showToast(const QString &text) {
  CommandStart::print(stderr, QStringLiteral("velkor: ") + text + QLatin1Char('\n'));
}
