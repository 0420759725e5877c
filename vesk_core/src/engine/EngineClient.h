#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "Infrastructure/utils/Pending.h"
#include "engine/BoundaryValues.h"
#include "engine/EngineExports.h"
#include "engine/EngineLibrary.h"
#include "engine/WireArguments.h"

class EnginePorts;
class EngineEventStream;

// The interface's one way into the engine. Each operation converts its
// arguments into engine records, calls the engine with a reply port and
// returns at once; the task completes when the engine's reply arrives and
// throws BoundaryError when the engine reports a failure.
class EngineClient {
 public:
  // Created on first use: opens the engine library and gives the engine the
  // interface's post function. Throws std::runtime_error when the library
  // cannot be opened. Never destroyed.
  static EngineClient &instance();

  QCoro::Task<> initSdk();
  // A stream of the engine's events; it subscribes when started.
  std::unique_ptr<EngineEventStream> createLogStream();
  QCoro::Task<> generateCaFile(QString caPath, QString caKeyPath);
  QCoro::Task<> generateServerFile(QString path, QString certKey, QStringList dns, QString caPath,
                                   QString caKeyPath);
  // Completes only when the web service has stopped.
  QCoro::Task<> runServer(QList<ProxyDomainInfo> config, QString serverCertPath,
                          QString serverKeyPath, bool isDynamic, QString mitmPortPath,
                          QList<ScriptEntity> scripts);
  QCoro::Task<> stopServer();
  // Completes only when the intercepting proxy has stopped.
  QCoro::Task<> runMitmServer(QString serverHost, QList<ProxyDomainInfo> config, QString caPath,
                              QString caKeyPath, QString mitmPortPath);
  QCoro::Task<> stopMitmServer();
  // Completes once no certificate file is being written: from then on the
  // process may end without cutting a file short or pulling the crypto
  // library from under an engine worker.
  QCoro::Task<> waitForFileOperations();

 private:
  // Counts a certificate operation in flight for as long as it lives.
  class FileOperation {
   public:
    explicit FileOperation(EngineClient &client);
    ~FileOperation();
    FileOperation(const FileOperation &) = delete;
    FileOperation &operator=(const FileOperation &) = delete;

   private:
    EngineClient &client_;
  };

  explicit EngineClient(EngineLibrary library);
  EngineClient(const EngineClient &) = delete;
  EngineClient &operator=(const EngineClient &) = delete;

  QString portName(const char *descriptor);
  static void expectSuccess(const QVariant &reply);

  EngineLibrary library_;
  EngineExports exports_{library_};
  WireArguments wire_{exports_};
  EnginePorts &ports_;
  quint64 portCount_ = 0;
  int fileOperations_ = 0;
  QList<Pending<bool>> fileOperationWaiters_;
};
