#include "Infrastructure/utils/ShellQuoting.h"

#include <QStringList>
#include <algorithm>

namespace {

bool isPlainWordCharacter(QChar c) {
  if (c.unicode() > 127) return false;
  return c.isLetterOrNumber() || QStringLiteral("@%+=:,./_-").contains(c);
}

}  // namespace

QString ShellQuoting::posixWord(const QString &text) {
  if (!text.isEmpty() && std::all_of(text.begin(), text.end(), isPlainWordCharacter)) return text;
  QString quoted = text;
  quoted.replace(QLatin1Char('\''), QLatin1String("'\"'\"'"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString ShellQuoting::posixDoubleQuoted(const QString &text) {
  QString quoted;
  quoted.reserve(text.size() + 2);
  quoted += QLatin1Char('"');
  for (const QChar c : text) {
    if (c == QLatin1Char('\\') || c == QLatin1Char('"') || c == QLatin1Char('$') ||
        c == QLatin1Char('`')) {
      quoted += QLatin1Char('\\');
    }
    quoted += c;
  }
  quoted += QLatin1Char('"');
  return quoted;
}

QString ShellQuoting::commandLine(const ShellCommand &command) {
  QStringList words{posixWord(command.program)};
  for (const QString &argument : command.arguments) words.append(posixWord(argument));
  return words.join(QLatin1Char(' '));
}

QString ShellQuoting::appleScriptString(const QString &text) {
  QString quoted = text;
  quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
  quoted.replace(QLatin1Char('"'), QLatin1String("\\\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString ShellQuoting::powerShellStringInBatch(const QString &text) {
  QString quoted = text;
  quoted.replace(QLatin1Char('`'), QLatin1String("``"));
  quoted.replace(QLatin1Char('$'), QLatin1String("`$"));
  quoted.replace(QLatin1Char('%'), QLatin1String("%%"));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}
