#include "service_commands.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "cli_options.h"

namespace vesk::cli {
namespace {

sigset_t stop_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

// On the first stop signal, asks the engine to stop the service with
// `stop_call`; the service's run call then replies (once the requests in
// progress have finished) and the command ends. A second stop signal ends
// the process at once, with the status of a process the signal killed.
void stop_on_signal(CliEngine &engine, void (*stop_call)(int64_t)) {
  std::thread([&engine, stop_call] {
    const sigset_t set = stop_signals();
    int signal_number = 0;
    sigwait(&set, &signal_number);
    std::fprintf(stderr,
                 "velkor-engine: stopping (signal %d); requests in progress may finish, "
                 "a second Ctrl-C stops at once\n",
                 signal_number);
    stop_call(engine.new_port());
    sigwait(&set, &signal_number);
    std::fprintf(stderr, "velkor-engine: stopped at once (signal %d)\n", signal_number);
    std::fflush(stderr);
    std::quick_exit(128 + signal_number);  // writes the engine's pending log records
  }).detach();
}

bool initialise(CliEngine &engine) {
  engine.print_events();
  const int64_t port = engine.new_port();
  wire_init_sdk(port);
  const Reply reply = engine.wait_reply(port);
  if (!reply.ok)
    std::fprintf(stderr, "velkor-engine: cannot start the engine: %s\n", reply.message.c_str());
  return reply.ok;
}

// --proxy HOST=URL entries as the boundary's list (port 443, as the
// interface sends it).
wire_list_proxy_domain_info *proxy_list(const std::vector<std::string> &entries,
                                        std::string &error) {
  for (const auto &entry : entries) {
    if (entry.find('=') == std::string::npos) {
      error =
          "--proxy takes HOST=URL, e.g. steamcommunity.com=https://1.2.3.4/ (got " + entry + ")";
      return nullptr;
    }
  }
  auto *list = new_list_proxy_domain_info_0(static_cast<int32_t>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto equals = entries[i].find('=');
    list->ptr[i].host = CliEngine::text(entries[i].substr(0, equals));
    list->ptr[i].forward_domain_name = CliEngine::text(entries[i].substr(equals + 1));
    list->ptr[i].port = 443;
  }
  return list;
}

int usage_error(const std::string &command, const std::string &error) {
  std::fprintf(stderr, "velkor-engine %s: %s (see velkor-engine --help)\n", command.c_str(),
               error.c_str());
  return 2;
}

// The outcome of a service run: its reply, and whether its first event of
// `kind` said that it started (a run may end without an error reply when it
// never started).
int finish(CliEngine &engine, const Reply &reply, int64_t kind, const char *service) {
  const auto first = engine.first_event(kind);
  const bool started = first && first->find("Server started") != std::string::npos;
  if (reply.ok && started) {
    std::printf("%s stopped\n", service);
    return 0;
  }
  const std::string why = !reply.ok ? reply.message : first.value_or("no start event");
  std::fprintf(stderr, "velkor-engine: the %s failed: %s\n", service, why.c_str());
  return 1;
}

}  // namespace

void block_stop_signals() {
  const sigset_t set = stop_signals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int serve_command(CliEngine &engine, const std::vector<std::string> &args) {
  std::string error;
  const auto options = CliOptions::parse(
      args, {"--cert", "--key", "--port-file", "--proxy", "--script"}, {"--dynamic"}, error);
  if (!options) return usage_error("serve", error);
  if (!options->value("--cert") || !options->value("--key")) {
    return usage_error("serve", "--cert and --key are required");
  }
  auto *domains = proxy_list(options->values("--proxy"), error);
  if (domains == nullptr) return usage_error("serve", error);
  const auto scripts = options->values("--script");
  auto *script_list = new_list_script_entity_0(static_cast<int32_t>(scripts.size()));
  for (size_t i = 0; i < scripts.size(); ++i)
    script_list->ptr[i].script_path = CliEngine::text(scripts[i]);

  if (!initialise(engine)) return 1;
  stop_on_signal(engine, wire_stop_server);
  const int64_t port = engine.new_port();
  wire_run_server(port, domains, CliEngine::text(*options->value("--cert")),
                  CliEngine::text(*options->value("--key")), options->has("--dynamic"),
                  CliEngine::text(options->value("--port-file").value_or("")), script_list);
  return finish(engine, engine.wait_reply(port), 1, "web service");
}

int mitm_command(CliEngine &engine, const std::vector<std::string> &args) {
  std::string error;
  const auto options = CliOptions::parse(
      args, {"--server-host", "--ca", "--ca-key", "--port-file", "--proxy"}, {}, error);
  if (!options) return usage_error("mitm", error);
  for (const char *required : {"--server-host", "--ca", "--ca-key", "--port-file"}) {
    if (!options->value(required))
      return usage_error("mitm", std::string(required) + " is required");
  }
  auto *domains = proxy_list(options->values("--proxy"), error);
  if (domains == nullptr) return usage_error("mitm", error);

  if (!initialise(engine)) return 1;
  stop_on_signal(engine, wire_stop_mitm_server);
  const int64_t port = engine.new_port();
  wire_run_mitm_server(port, CliEngine::text(*options->value("--server-host")), domains,
                       CliEngine::text(*options->value("--ca")),
                       CliEngine::text(*options->value("--ca-key")),
                       CliEngine::text(*options->value("--port-file")));
  return finish(engine, engine.wait_reply(port), 2, "intercepting proxy");
}

}  // namespace vesk::cli
