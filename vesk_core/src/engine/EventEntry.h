#pragma once

#include <QMetaType>
#include <QString>

// One engine event: which part of the engine speaks (1 web service,
// 2 intercepting proxy, 3 forwarded-body size, 88 entry operations) and what
// it says.
struct EventEntry {
  int kind = 0;
  QString message;

  bool operator==(const EventEntry &) const = default;
};

Q_DECLARE_METATYPE(EventEntry)
