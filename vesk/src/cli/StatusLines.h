#pragma once

#include <QString>
#include <cstdio>

#include "cli/CommandStart.h"

// The lines of a command that reports items, one line each: "ok     " or
// "failed " (aligned), the item, and a detail: its state, or for a failure
// what to do.
class StatusLines {
 public:
  void add(bool ok, const QString &item, const QString &detail) {
    CommandStart::print(stdout, (ok ? QStringLiteral("ok     ") : QStringLiteral("failed ")) +
                                    item + QStringLiteral(": ") + detail + QLatin1Char('\n'));
    if (!ok) allWell_ = false;
  }
  void ok(const QString &item, const QString &detail) { add(true, item, detail); }
  void problem(const QString &item, const QString &detail) { add(false, item, detail); }
  bool allWell() const { return allWell_; }

 private:
  bool allWell_ = true;
};
