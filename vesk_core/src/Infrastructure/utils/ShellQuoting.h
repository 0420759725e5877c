#pragma once

#include <QString>

#include "domain/entities/ShellCommand.h"

// Quoting for the places where a command has to pass through a shell or a
// script language: every form gives the text back exactly, whatever
// spaces, quotes, "$" or backslashes it holds.
class ShellQuoting {
 public:
  // A word for a POSIX shell: unchanged when it holds only characters no
  // shell treats specially, otherwise in single quotes.
  static QString posixWord(const QString &text);
  // A word for a POSIX shell in double quotes, with \ " $ and ` escaped.
  static QString posixDoubleQuoted(const QString &text);
  // The command as one line that a POSIX shell reads back into the same
  // program and arguments.
  static QString commandLine(const ShellCommand &command);
  // An AppleScript string literal.
  static QString appleScriptString(const QString &text);
  // A PowerShell string in double quotes on a line of a Windows batch file:
  // ` and $ escaped for PowerShell, % doubled for the batch file. Windows
  // paths hold no double quote.
  static QString powerShellStringInBatch(const QString &text);
};
