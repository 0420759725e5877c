#pragma once

#include <QString>

// What a change of trust did to one store: the store as the user knows it,
// whether the change is in place, and a detail (what was done, or what went
// wrong and what to do).
struct TrustStoreOutcome {
  QString store;
  bool ok = false;
  QString detail;
};
