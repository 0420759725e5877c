#include "event_capture.h"

#include <algorithm>

#include "bridge_generated/message.h"
#include "core/event.h"
#include "vesk_engine.h"

namespace vesk::test {
namespace {

constexpr int64_t kStreamPort = 4242;

EventCapture &capture() {
  static EventCapture *instance = new EventCapture;  // outlives every poster thread
  return *instance;
}

}  // namespace

EventCapture &EventCapture::install() {
  bridge::set_post_function(&EventCapture::post);
  core::subscribe_event_stream(core::EventSink(kStreamPort, &bridge::post_stream_item));
  return capture();
}

bool EventCapture::post(int64_t port, vesk_value *message) {
  // A stream item is [0, [kind, message]].
  if (port != kStreamPort || message->type != VESK_LIST || message->value.as_list.length != 2) {
    return false;
  }
  const vesk_value *item = message->value.as_list.values[1];
  if (item->type != VESK_LIST || item->value.as_list.length != 2) return false;
  const vesk_value *kind = item->value.as_list.values[0];
  const vesk_value *text = item->value.as_list.values[1];
  if (kind->type != VESK_INT64 || text->type != VESK_STRING) return false;
  auto &self = capture();
  {
    std::lock_guard lock(self.mutex_);
    self.events_.push_back({kind->value.as_int64, text->value.as_string});
  }
  self.arrived_.notify_all();
  return true;
}

std::optional<CapturedEvent> EventCapture::next(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  if (!arrived_.wait_for(lock, timeout, [this] { return !events_.empty(); })) return std::nullopt;
  auto event = std::move(events_.front());
  events_.pop_front();
  return event;
}

std::optional<std::string> EventCapture::next_text(int64_t kind,
                                                   std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    auto event = next(std::max(left, std::chrono::milliseconds(0)));
    if (!event) return std::nullopt;
    if (event->kind == kind) return std::move(event->message);
  }
}

void EventCapture::clear() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

}  // namespace vesk::test
