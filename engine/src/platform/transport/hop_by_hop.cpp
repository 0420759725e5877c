#include "platform/transport/hop_by_hop.h"

#include <algorithm>
#include <array>
#include <vector>

namespace vesk::transport {
namespace {

constexpr std::array<std::string_view, 8> kHopByHop = {
    "connection", "keep-alive", "proxy-connection",  "proxy-authorization",
    "te",         "trailer",    "transfer-encoding", "upgrade"};

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The field names listed in every Connection field.
std::vector<std::string> connection_options(const Headers &headers) {
  std::vector<std::string> names;
  for (const auto &value : headers.get_all("Connection")) {
    std::string_view rest = value;
    while (!rest.empty()) {
      const auto comma = rest.find(',');
      const auto token = trim(rest.substr(0, comma));
      if (!token.empty()) names.emplace_back(token);
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
  }
  return names;
}

}  // namespace

bool is_hop_by_hop(std::string_view name) {
  return std::any_of(kHopByHop.begin(), kHopByHop.end(),
                     [&](std::string_view hop) { return header_name_equals(hop, name); });
}

Headers end_to_end(const Headers &headers) {
  const auto named = connection_options(headers);
  Headers kept;
  for (const auto &field : headers) {
    if (is_hop_by_hop(field.name)) continue;
    if (std::any_of(named.begin(), named.end(),
                    [&](const std::string &n) { return header_name_equals(n, field.name); })) {
      continue;
    }
    kept.add(field.name, field.value);
  }
  return kept;
}

std::string lower_case(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  });
  return lower;
}

}  // namespace vesk::transport
