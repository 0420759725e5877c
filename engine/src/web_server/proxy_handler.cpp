#include "core/logger.h"
#include "web_server/charset_decoder.h"
#include "web_server/page_fetch.h"
#include "web_server/proxy_route_rules.h"
#include "web_server/route_handlers.h"

namespace vesk::web_server {

boost::asio::awaitable<http::Response> proxy(http::Request &request, const WebServiceState &state) {
  auto &log = core::engine_log();
  const auto origin = request.headers.get("Origin");
  if (!is_allowed_proxy_origin(origin, state.config, state.service_host)) {
    log.warn("/proxy refused for the origin \"{}\"", *origin);
    co_return http::Response::text(
        403, "The /proxy route serves only the pages of the accelerated sites.\n");
  }
  if (!request.query) co_return http::Response::text(200, "welcome!", "text/html;charset=utf-8");

  const auto target = parse_proxy_target(*request.query);
  if (!target.url) {
    log.warn("/proxy: {}", target.error);
    co_return http::Response::text(400, target.error + "\n");
  }
  if (is_proxied_domain(state.config, target.domain)) {
    http::Response redirect;
    redirect.status = 302;
    redirect.headers.add("Location", *target.url);
    co_return redirect;
  }

  const FetchedPage fetched =
      co_await fetch_page(*state.upstream, *target.url, state.options.page_rewrite_limit);
  if (!fetched.error.empty()) {
    log.warn("/proxy: fetching {} failed: {}", *target.url, fetched.error);
    co_return http::Response::text(502,
                                   "Fetching " + *target.url + " failed: " + fetched.error + "\n");
  }
  std::optional<std::string> charset;
  if (const auto type = fetched.headers.get("Content-Type")) charset = charset_of(*type);
  http::Response response;
  response.status = fetched.status;
  for (const auto &field : fetched.headers) response.headers.add(field.name, field.value);
  std::optional<std::string_view> charset_name;
  if (charset) charset_name = *charset;
  response.body = decode_to_utf8(fetched.body, charset_name);
  co_return response;
}

}  // namespace vesk::web_server
