#include "web_server/web_service_run.h"

#include <memory>

#include "core/console.h"
#include "core/event.h"
#include "core/logger.h"
#include "core/settings.h"
#include "platform/http/middleware.h"
#include "platform/http/router.h"
#include "platform/http/server.h"
#include "web_server/forward_request.h"
#include "web_server/port_finder.h"
#include "web_server/route_handlers.h"
#include "web_server/tls_config.h"

namespace vesk::web_server {
namespace {

void send2ui(std::string message) {
  core::send_msg_to_ui(core::event_kind::kWebService, std::move(message));
}

ScriptCatalogue build_catalogue(const std::vector<ScriptEntity> &scripts) {
  auto &log = core::engine_log();
  auto catalogue = handle_scripts(scripts);
  if (catalogue) {
    log.info("scripts_map:{}", catalogue->entries().size());
  } else {
    log.info("scripts_map:None");
    catalogue.emplace();
  }
  log.info("scripts_map:{}", catalogue->describe());
  return std::move(*catalogue);
}

using StateHandler = boost::asio::awaitable<http::Response> (*)(http::Request &,
                                                                const WebServiceState &);

// The handler chain holds the state while its worker runs requests, and the
// requests refer to it: a copy of the shared pointer for each request had
// every worker write the one reference count.
http::Handler bind_state(StateHandler handler, std::shared_ptr<const WebServiceState> state) {
  return [handler, state](http::Request &request) { return handler(request, *state); };
}

// The handler chain of one server worker: cross-origin layer, access log,
// then the routes.
http::Handler make_app(const std::shared_ptr<const WebServiceState> &state) {
  http::Router router;
  router.add("GET", "/pac", bind_state(&pac, state))
      .add("GET", "/script/{file_name}", bind_state(&script, state))
      .add("GET", "/proxy", bind_state(&proxy, state))
      .set_default(bind_state(&forward_request, state));
  return http::cors_layer(http::access_log_layer(router.to_handler()));
}

uint16_t port_or_free(uint16_t port, const std::string &address) {
  return port != 0 ? port : find_available_port(address);
}

}  // namespace

core::OpResult run_web_service(WebServiceInputs inputs, ListenPorts ports,
                               const WebServiceOptions &options, StopHandle &stop_handle) {
  core::console_line("run_server");
  core::engine_log().info("Starting web engine");
  ScriptCatalogue catalogue = build_catalogue(inputs.scripts);

  auto tls = load_tls_config(inputs.server_cert_path, inputs.server_key_path);
  if (!tls.context) {
    send2ui("Server error: " + tls.error);
    return core::OpResult::failure("Error");
  }

  // The listeners, once bound: an upstream that leads back to one of them
  // is refused rather than looped into.
  auto own_endpoints = std::make_shared<transport::OwnEndpoints>();
  transport::OriginClientOptions upstream_options;
  upstream_options.deadlines = options.deadlines;
  upstream_options.names = options.names;
  for (const auto &entry : inputs.config) upstream_options.names.dns_only.push_back(entry.host);
  upstream_options.refused_targets = own_endpoints;
  const auto &settings = core::settings();
  auto state = std::make_shared<const WebServiceState>(WebServiceState{
      .upstream = std::make_shared<const transport::OriginClient>(upstream_options),
      .config = std::move(inputs.config),
      .mitm_port_path = std::move(inputs.mitm_port_path),
      .scripts = std::move(inputs.scripts),
      .catalogue = std::move(catalogue),
      .service_host = settings.local_service_host,
      .options = options,
  });

  http::ServerOptions server_options;
  server_options.deadlines = options.deadlines;
  http::Server server(server_options,
                      [state](std::size_t /*worker_index*/) { return make_app(state); });

  const uint16_t https_port = port_or_free(ports.https, settings.listen_address);
  if (const auto error = server.bind(settings.listen_address, https_port, tls.context)) {
    send2ui("Server error: " + std::to_string(https_port) + "," + error.message());
    return core::OpResult::failure("Error");
  }
  const uint16_t http_port = port_or_free(ports.http, settings.listen_address);
  if (const auto error = server.bind(settings.listen_address, http_port)) {
    send2ui("Server error: " + std::to_string(http_port) + "," + error.message());
    return core::OpResult::failure("Error");
  }

  for (const auto &endpoint : server.local_endpoints()) own_endpoints->add(endpoint);
  server.start();
  // Registered before the start is announced, so that a stop sent by
  // whoever waits for that announcement always reaches this server.
  stop_handle.register_handle(server.handle());
  send2ui("Server started:" + std::to_string(http_port) + "," + std::to_string(https_port));
  server.wait();
  return core::OpResult::success();
}
}  // namespace vesk::web_server
