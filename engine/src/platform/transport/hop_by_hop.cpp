#include "platform/transport/hop_by_hop.h"

#include <algorithm>

#include "platform/transport/field_lines.h"

namespace vesk::transport {
namespace {

// Whether `name` is one of the comma-separated names in `list`.
bool lists_name(std::string_view list, std::string_view name) {
  bool listed = false;
  for_each_element(list, [&](std::string_view token) {
    listed = !token.empty() && header_name_equals(token, name);
    return !listed;
  });
  return listed;
}

}  // namespace

bool is_hop_by_hop(std::string_view name) {
  // By length first: every field of every message passes here, and most
  // have a length no hop-by-hop name has.
  switch (name.size()) {
    case 2:
      return header_name_equals(name, "te");
    case 7:
      return header_name_equals(name, "trailer") || header_name_equals(name, "upgrade");
    case 10:
      return header_name_equals(name, "connection") || header_name_equals(name, "keep-alive");
    case 16:
      return header_name_equals(name, "proxy-connection");
    case 17:
      return header_name_equals(name, "transfer-encoding");
    case 19:
      return header_name_equals(name, "proxy-authorization");
    default:
      return false;
  }
}

Headers end_to_end(Headers headers) {
  // The names that the Connection fields list, joined by commas; those that
  // go anyway (keep-alive, upgrade, ...) are left out, so that the common
  // "Connection: keep-alive" leaves no list to look through.
  std::string named;
  for (const auto &field : headers) {
    if (!header_name_equals(field.name, "Connection")) continue;
    for_each_element(field.value, [&](std::string_view token) {
      if (!token.empty() && !is_hop_by_hop(token)) named.append(token).append(1, ',');
      return true;
    });
  }
  headers.remove_if([&](const HeaderField &field) {
    return is_hop_by_hop(field.name) || (!named.empty() && lists_name(named, field.name));
  });
  return headers;
}

std::string lower_case(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  });
  return lower;
}

}  // namespace vesk::transport
