#include "bridge_generated/wire_convert.h"

#include <cstdlib>
#include <new>

#include "bridge_generated/utf8.h"

namespace vesk::bridge {
namespace {

// calloc that reports exhaustion like operator new does.
template <class T>
T *zeroed(size_t count) {
  if (count == 0) return nullptr;
  void *memory = std::calloc(count, sizeof(T));
  if (memory == nullptr) throw std::bad_alloc();
  return static_cast<T *>(memory);
}

template <class List, class Element>
List *allocate_list(int32_t len) {
  if (len < 0) return nullptr;
  auto *list = zeroed<List>(1);
  list->ptr = zeroed<Element>(static_cast<size_t>(len));
  list->len = len;
  return list;
}

size_t length_of(int32_t len) { return len > 0 ? static_cast<size_t>(len) : 0; }

}  // namespace

wire_uint_8_list *allocate_uint_8_list(int32_t len) {
  return allocate_list<wire_uint_8_list, uint8_t>(len);
}

wire_StringList *allocate_string_list(int32_t len) {
  return allocate_list<wire_StringList, wire_uint_8_list *>(len);
}

wire_list_proxy_domain_info *allocate_proxy_domain_info_list(int32_t len) {
  return allocate_list<wire_list_proxy_domain_info, wire_ProxyDomainInfo>(len);
}

wire_list_script_entity *allocate_script_entity_list(int32_t len) {
  return allocate_list<wire_list_script_entity, wire_ScriptEntity>(len);
}

std::string take_text(wire_uint_8_list *list) {
  if (list == nullptr) return {};
  uint8_t *bytes = list->ptr;
  const size_t len = length_of(list->len);
  std::free(list);
  std::string text;
  try {
    text = repair_utf8({reinterpret_cast<const char *>(bytes), bytes ? len : 0});
  } catch (...) {
    std::free(bytes);
    throw;
  }
  std::free(bytes);
  return text;
}

std::vector<std::string> take_string_list(wire_StringList *list) {
  if (list == nullptr) return {};
  wire_uint_8_list **slots = list->ptr;
  const size_t len = length_of(list->len);
  std::free(list);
  std::vector<std::string> texts;
  texts.reserve(len);
  for (size_t i = 0; i < len; ++i) texts.push_back(take_text(slots[i]));
  std::free(slots);
  return texts;
}

std::vector<web_server::ProxyDomainInfo> take_proxy_domain_infos(wire_list_proxy_domain_info *list) {
  if (list == nullptr) return {};
  wire_ProxyDomainInfo *records = list->ptr;
  const size_t len = length_of(list->len);
  std::free(list);
  std::vector<web_server::ProxyDomainInfo> infos;
  infos.reserve(len);
  for (size_t i = 0; i < len; ++i) {
    web_server::ProxyDomainInfo info;
    info.forward_domain_name = take_text(records[i].forward_domain_name);
    info.host = take_text(records[i].host);
    info.port = records[i].port;
    infos.push_back(std::move(info));
  }
  std::free(records);
  return infos;
}

std::vector<web_server::ScriptEntity> take_script_entities(wire_list_script_entity *list) {
  if (list == nullptr) return {};
  wire_ScriptEntity *records = list->ptr;
  const size_t len = length_of(list->len);
  std::free(list);
  std::vector<web_server::ScriptEntity> scripts;
  scripts.reserve(len);
  for (size_t i = 0; i < len; ++i) {
    scripts.push_back(web_server::ScriptEntity{take_text(records[i].script_path)});
  }
  std::free(records);
  return scripts;
}

}  // namespace vesk::bridge
