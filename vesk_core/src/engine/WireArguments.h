#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "engine/BoundaryValues.h"
#include "engine/EngineExports.h"

// Converts interface values into boundary records allocated by the engine.
// Each record belongs to the engine once it is passed to a call; nothing
// here frees one. Throws std::runtime_error when the engine cannot allocate.
class WireArguments {
 public:
  explicit WireArguments(EngineExports &exports) : exports_(exports) {}

  wire_uint_8_list *text(const QString &value);
  wire_StringList *textList(const QStringList &values);
  wire_list_proxy_domain_info *domains(const QList<ProxyDomainInfo> &values);
  wire_list_script_entity *scripts(const QList<ScriptEntity> &values);

 private:
  EngineExports &exports_;
};
