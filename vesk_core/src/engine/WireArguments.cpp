#include "engine/WireArguments.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

template <class Record>
Record *allocated(Record *record, const char *what) {
  if (record == nullptr) {
    throw std::runtime_error(std::string("the engine could not allocate ") + what);
  }
  return record;
}

int32_t lengthOf(qsizetype size, const char *what) {
  if (size > std::numeric_limits<int32_t>::max()) {
    throw std::runtime_error(std::string(what) + " is too long for the engine");
  }
  return int32_t(size);
}

}  // namespace

wire_uint_8_list *WireArguments::text(const QString &value) {
  const QByteArray utf8 = value.toUtf8();
  auto *list = allocated(exports_.newUint8List.get()(lengthOf(utf8.size(), "a text")), "a text");
  if (!utf8.isEmpty()) std::memcpy(list->ptr, utf8.constData(), size_t(utf8.size()));
  return list;
}

wire_StringList *WireArguments::textList(const QStringList &values) {
  auto *list = allocated(exports_.newStringList.get()(lengthOf(values.size(), "a text list")),
                         "a text list");
  for (qsizetype i = 0; i < values.size(); ++i) list->ptr[i] = text(values.at(i));
  return list;
}

wire_list_proxy_domain_info *WireArguments::domains(const QList<ProxyDomainInfo> &values) {
  auto *list =
      allocated(exports_.newProxyDomainInfoList.get()(lengthOf(values.size(), "a domain list")),
                "a domain list");
  for (qsizetype i = 0; i < values.size(); ++i) {
    list->ptr[i].forward_domain_name = text(values.at(i).forward_domain_name);
    list->ptr[i].host = text(values.at(i).host);
    list->ptr[i].port = uint16_t(values.at(i).port);
  }
  return list;
}

wire_list_script_entity *WireArguments::scripts(const QList<ScriptEntity> &values) {
  auto *list =
      allocated(exports_.newScriptEntityList.get()(lengthOf(values.size(), "a script list")),
                "a script list");
  for (qsizetype i = 0; i < values.size(); ++i) list->ptr[i].script_path = text(values.at(i).path);
  return list;
}
