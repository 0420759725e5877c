#include "api/api.h"

#include <stdexcept>

#include "certificate/certificate_manager.h"
#include "composition/vesk_core.h"
#include "core/console.h"
#include "core/logger.h"

namespace vesk::api {
namespace {

constexpr const char *kNotInitialized = "VESK Core not initialized";

// The core of a reader, for operations that cannot go on without one.
core::VeskCore &require_core(const core::CoreSlot::Reader &reader) {
  if (reader.core() == nullptr) throw std::logic_error(kNotInitialized);
  return *reader.core();
}

}  // namespace

core::OpResult init_sdk() {
  auto &slot = core::CoreSlot::instance();
  const bool present = slot.read().core() != nullptr;
  if (!present) {
    core::engine_log().info("Initializing VESK Core");
    slot.store(core::build_core());
    return core::OpResult::success();
  }

  core::engine_log().info("VESK Core already initialized, reinitializing!!!\xEF\xBC\x81");
  {
    auto reader = slot.read();
    require_core(reader).web_service().stop_server();
  }
  {
    auto reader = slot.read();
    require_core(reader).mitm_service().stop_server();
  }
  core::engine_log().info("VESK Core reinitialized");
  // Waits until the running services have returned, then drops the old core.
  slot.store(core::build_core());
  return core::OpResult::success();
}

void create_log_stream(core::EventSink sink) {
  core::subscribe_event_stream(sink);
}

core::OpResult generate_ca_file(const std::string &ca_path, const std::string &ca_key_path) {
  return certificate::VESKCertificateManager().generate_ca_file(ca_path, ca_key_path);
}

core::OpResult generate_server_file(const std::string &path, const std::string &cert_key,
                                    const std::vector<std::string> &dns, const std::string &ca_path,
                                    const std::string &ca_key_path) {
  return certificate::VESKCertificateManager().generate_server_file(path, cert_key, dns, ca_path,
                                                                    ca_key_path);
}

core::OpResult run_server(std::vector<web_server::ProxyDomainInfo> config,
                          std::string server_cert_path, std::string server_key_path,
                          bool is_dynamic, std::string mitm_port_path,
                          std::vector<web_server::ScriptEntity> scripts) {
  core::console_line("run_server");
  core::send_msg_to_ui(core::event_kind::kEntryOperation, "run server");
  auto reader = core::CoreSlot::instance().read();
  if (reader.core() == nullptr) {
    core::console_line(kNotInitialized);
    return core::OpResult::failure(kNotInitialized);
  }
  return reader.core()->web_service().run_server(std::move(config), std::move(server_cert_path),
                                                 std::move(server_key_path), is_dynamic,
                                                 std::move(mitm_port_path), std::move(scripts));
}

core::OpResult stop_server() {
  auto reader = core::CoreSlot::instance().read();
  require_core(reader).web_service().stop_server();
  return core::OpResult::success();
}

core::OpResult run_mitm_server(std::string server_host,
                               std::vector<web_server::ProxyDomainInfo> config, std::string ca_path,
                               std::string ca_key_path, std::string mitm_port_path) {
  core::send_msg_to_ui(
      core::event_kind::kEntryOperation,
      "run mitm server: " + server_host + ",ca path:" + ca_path + ",key:" + ca_key_path);
  auto reader = core::CoreSlot::instance().read();
  require_core(reader).mitm_service().run_mitm_server(std::move(server_host), std::move(config),
                                                      std::move(ca_path), std::move(ca_key_path),
                                                      std::move(mitm_port_path));
  return core::OpResult::success();
}

core::OpResult stop_mitm_server() {
  auto reader = core::CoreSlot::instance().read();
  require_core(reader).mitm_service().stop_server();
  return core::OpResult::success();
}

}  // namespace vesk::api
