#pragma once

#include <string>
#include <vector>

#include "vesk_engine.h"
#include "web_server/proxy_entity.h"
#include "web_server/script_entity.h"

// Allocation of boundary records for the interface, and their conversion
// into engine values. Every take_* function consumes its record: it frees the
// record and everything reachable from it. Texts are decoded as UTF-8 with
// invalid sequences replaced by U+FFFD, so conversion never fails on content.
namespace vesk::bridge {

wire_uint_8_list *allocate_uint_8_list(int32_t len);
wire_StringList *allocate_string_list(int32_t len);
wire_list_proxy_domain_info *allocate_proxy_domain_info_list(int32_t len);
wire_list_script_entity *allocate_script_entity_list(int32_t len);

std::string take_text(wire_uint_8_list *list);
std::vector<std::string> take_string_list(wire_StringList *list);
std::vector<web_server::ProxyDomainInfo> take_proxy_domain_infos(wire_list_proxy_domain_info *list);
std::vector<web_server::ScriptEntity> take_script_entities(wire_list_script_entity *list);

}  // namespace vesk::bridge
