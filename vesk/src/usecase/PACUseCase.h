#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>

class IPACService;

// Points the system's automatic proxy configuration at the local PAC file
// and switches it off again.
class PACUseCase {
 public:
  explicit PACUseCase(std::shared_ptr<IPACService> pac);

  // `url`: "http://127.0.0.1:" + the web service's plain-HTTP port + "/pac".
  QCoro::Task<bool> setPacProxy(QString url);
  QCoro::Task<bool> removePacProxy();

 private:
  std::shared_ptr<IPACService> pac_;
};
