#pragma once

#include <QString>
#include <QtGlobal>

// The process that listens on a port: the port looked up, its process
// identifier and its name as the system's tool prints it. The not-found
// value has port and pid -1 and no name.
struct VeskProcessInfo {
  qint64 port = -1;
  qint64 pid = -1;
  QString processName;

  static VeskProcessInfo notFound() { return {}; }
  bool isFound() const { return pid >= 0; }
  bool operator==(const VeskProcessInfo &) const = default;

  // "VeskProcessInfo{port: 443, pid: 12, processName: nginx}".
  QString toString() const;
};
