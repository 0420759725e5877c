#include "event_recorder.h"

#include "bridge_generated/message.h"
#include "core/event.h"
#include "vesk_engine.h"

namespace vesk::mitm::testing {
namespace {

constexpr int64_t kStreamPort = 77;

EventRecorder &recorder() {
  static auto *instance = new EventRecorder;  // outlives every posting thread
  return *instance;
}

}  // namespace

EventRecorder &EventRecorder::install() {
  bridge::set_post_function(&EventRecorder::post);
  core::subscribe_event_stream(core::EventSink(kStreamPort));
  return recorder();
}

bool EventRecorder::post(int64_t port, vesk_value *message) {
  // A stream item is [0, [kind, text]].
  if (port != kStreamPort || message->type != VESK_LIST || message->value.as_list.length != 2) {
    return false;
  }
  const vesk_value *item = message->value.as_list.values[1];
  if (item->type != VESK_LIST || item->value.as_list.length != 2) return false;
  const vesk_value *kind = item->value.as_list.values[0];
  const vesk_value *text = item->value.as_list.values[1];
  if (kind->type != VESK_INT64 || text->type != VESK_STRING) return false;
  if (kind->value.as_int64 != core::event_kind::kMitmProxy) return true;
  auto &self = recorder();
  {
    std::lock_guard lock(self.mutex_);
    self.texts_.emplace_back(text->value.as_string);
  }
  self.arrived_.notify_all();
  return true;
}

std::optional<std::string> EventRecorder::next(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  if (!arrived_.wait_for(lock, timeout, [this] { return !texts_.empty(); })) return std::nullopt;
  auto text = std::move(texts_.front());
  texts_.pop_front();
  return text;
}

void EventRecorder::clear() {
  std::lock_guard lock(mutex_);
  texts_.clear();
}

}  // namespace vesk::mitm::testing
