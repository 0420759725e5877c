#include "core/event.h"

#include <charconv>
#include <iterator>
#include <mutex>
#include <optional>
#include <shared_mutex>

#include "core/console.h"

namespace vesk::core {
namespace {

// The subscription slot. Posters hold it shared while they post, so a new
// subscription waits for running posts before it swaps the sink.
struct EventStream {
  std::shared_mutex mutex;
  std::optional<EventSink> sink;
};

EventStream &event_stream() {
  static EventStream *stream = new EventStream;  // outlives every poster thread
  return *stream;
}

}  // namespace

void subscribe_event_stream(EventSink sink) {
  auto &stream = event_stream();
  std::unique_lock lock(stream.mutex);
  stream.sink = sink;
}

void send_msg_to_ui(int32_t kind, std::string_view message) noexcept {
  try {
    char kind_text[12];
    const auto kind_end = std::to_chars(std::begin(kind_text), std::end(kind_text), kind).ptr;
    const std::string_view kind_part(kind_text, static_cast<std::size_t>(kind_end - kind_text));
    auto &stream = event_stream();
    std::shared_lock lock(stream.mutex);
    if (stream.sink) {
      console_line({"send_msg_to_ui:", kind_part, ",", message});
      stream.sink->add(kind, message);
    } else {
      // Both lines in one write: every answer posts an event.
      console_line({"send_msg_to_ui:", kind_part, ",", message, "\nEvent stream not initialized"});
    }
  } catch (...) {
    // Out of memory while formatting: the event is lost, the poster goes on.
  }
}

}  // namespace vesk::core
