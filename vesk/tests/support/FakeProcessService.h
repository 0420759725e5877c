#pragma once

#include <QList>
#include <QStringList>

#include "domain/interfaces/IProcessService.h"

// A process listing of the test's: one holder for every port, the lookups
// and the local addresses each matcher accepted recorded, and the ends
// asked for.
class FakeProcessService : public IProcessService {
 public:
  QCoro::Task<VeskProcessInfo> findProcessByPort(AddressMatcher matcher, int port) override {
    lookups.append(port);
    for (const char *address : {"*.80", "*.443", "0.0.0.0:80", "0.0.0.0:443", "*.8080"}) {
      if (matcher(QString::fromLatin1(address))) accepted.append(QString::fromLatin1(address));
    }
    VeskProcessInfo found = holder;
    if (found.isFound()) found.port = port;
    co_return found;
  }
  QCoro::Task<bool> killProcess(qint64 pid) override {
    killed.append(pid);
    co_return killWorks;
  }

  VeskProcessInfo holder;
  bool killWorks = true;
  QList<int> lookups;
  QStringList accepted;
  QList<qint64> killed;
};
