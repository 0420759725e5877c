#include "web_server/forwarding_rules.h"

#include <boost/url/parse.hpp>

#include "core/last_parse.h"
#include "web_server/text_checks.h"

namespace vesk::web_server {
namespace {

std::string header_text(std::string_view value) {
  return is_visible_ascii(value) ? std::string(value) : std::string();
}

// "scheme://authority" of a forward address, or nothing when it cannot be
// used.
std::optional<std::string> forward_origin(std::string_view forward_domain_name) {
  const auto parsed = boost::urls::parse_absolute_uri(forward_domain_name);
  if (!parsed || !parsed->has_authority() || parsed->encoded_host().empty()) return std::nullopt;
  std::string origin(parsed->scheme());
  origin += "://";
  origin += parsed->encoded_authority();
  return origin;
}

}  // namespace

std::string_view authority_host(std::string_view authority) {
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    return close == std::string_view::npos ? authority : authority.substr(0, close + 1);
  }
  return authority.substr(0, authority.find(':'));
}

std::string determine_request_host(const RequestHostSources &sources) {
  if (sources.target_authority_host) return std::string(*sources.target_authority_host);
  if (sources.system_proxy_host) return header_text(*sources.system_proxy_host);
  if (sources.host_header) return header_text(*sources.host_header);
  return {};
}

const ProxyDomainInfo *find_proxy_entry(const std::vector<ProxyDomainInfo> &config,
                                        std::string_view host) {
  for (const auto &entry : config) {
    if (entry.host == host) return &entry;
  }
  return nullptr;
}

std::optional<std::string> build_target_url(std::string_view forward_domain_name,
                                            std::string_view path,
                                            std::optional<std::string_view> query) {
  // A service forwards to a handful of addresses, and parsing one again for
  // every request cost as much as the rest of making the URL.
  thread_local core::LastParse<std::optional<std::string>> last;
  const std::optional<std::string> &origin = last.of(forward_domain_name, forward_origin);
  if (!origin) return std::nullopt;
  // The request's path and query go upstream exactly as received, so the
  // URL is composed as text rather than re-encoded.
  // Its room is taken once: appended part by part, it grew two or three times.
  const bool root = !path.starts_with('/');
  std::string target;
  target.reserve(origin->size() + root + path.size() + (query ? 1 + query->size() : 0));
  target += *origin;
  if (root) target += '/';
  target += path;
  if (query) {
    target += '?';
    target += *query;
  }
  return target;
}

bool is_gzip_encoding(std::string_view content_encoding) {
  return is_visible_ascii(content_encoding) && content_encoding.starts_with("gzip");
}

bool is_html_content_type(std::string_view content_type) {
  return is_visible_ascii(content_type) && content_type.starts_with("text/html");
}

}  // namespace vesk::web_server
