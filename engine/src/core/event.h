#pragma once

#include <cstdint>
#include <string_view>

namespace vesk::core {

// Which part of the engine speaks in an event.
namespace event_kind {
inline constexpr int32_t kWebService = 1;
inline constexpr int32_t kMitmProxy = 2;
inline constexpr int32_t kResponseBytes = 3;
inline constexpr int32_t kEntryOperation = 88;
}  // namespace event_kind

// The subscriber of the event stream: the reply port of the create_log_stream
// call that made it, and the boundary's function that posts one stream item
// to a port. The boundary hands the sink down, so the engine's layers post
// events without knowing the boundary.
class EventSink {
 public:
  using PostItem = void (*)(int64_t port, int32_t kind, std::string_view message) noexcept;

  EventSink(int64_t port, PostItem post) : port_(port), post_(post) {}

  void add(int32_t kind, std::string_view message) const { post_(port_, kind, message); }
  int64_t port() const { return port_; }

 private:
  int64_t port_;
  PostItem post_;
};

// Replaces the subscription; later events go to the new sink only.
void subscribe_event_stream(EventSink sink);

// Posts one event: a console line, then the stream item to the subscriber if
// there is one. Never fails and never blocks on the interface.
void send_msg_to_ui(int32_t kind, std::string_view message) noexcept;

}  // namespace vesk::core
