#include "port_recorder.h"

#include <cstring>
#include <stdexcept>

namespace vesk::testing {
namespace {

Value copy(const vesk_value *value) {
  if (value == nullptr) throw std::invalid_argument("null value in a message");
  switch (value->type) {
    case VESK_NULL:
      return {};
    case VESK_BOOL:
      return {value->value.as_bool};
    case VESK_INT64:
      return {value->value.as_int64};
    case VESK_STRING:
      return {std::string(value->value.as_string)};
    case VESK_LIST: {
      std::vector<Value> items;
      for (intptr_t i = 0; i < value->value.as_list.length; ++i) {
        items.push_back(copy(value->value.as_list.values[i]));
      }
      return {std::move(items)};
    }
  }
  throw std::invalid_argument("unknown value type " + std::to_string(value->type));
}

}  // namespace

PortRecorder &PortRecorder::instance() {
  static PortRecorder recorder;
  return recorder;
}

void PortRecorder::install() { store_post_message_function(&PortRecorder::post); }

int64_t PortRecorder::new_port() {
  std::lock_guard lock(mutex_);
  return next_port_++;
}

bool PortRecorder::post(int64_t port, vesk_value *message) {
  auto &self = instance();
  Value copied = copy(message);
  {
    std::lock_guard lock(self.mutex_);
    self.queues_[port].push_back(std::move(copied));
  }
  self.arrived_.notify_all();
  return true;
}

std::optional<Value> PortRecorder::next(int64_t port, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  auto &queue = queues_[port];
  if (!arrived_.wait_for(lock, timeout, [&] { return !queue.empty(); })) return std::nullopt;
  Value value = std::move(queue.front());
  queue.pop_front();
  return value;
}

std::optional<Reply> PortRecorder::next_reply(int64_t port, std::chrono::milliseconds timeout) {
  auto message = next(port, timeout);
  if (!message) return std::nullopt;
  const auto &items = message->as_list();
  if (items.at(0).as_int() == 0 && items.size() == 2 && items[1].is_null()) return Reply{true};
  if (items.at(0).as_int() == 1 && items.size() == 4 && items[3].is_null()) {
    return Reply{false, items[1].as_string(), items[2].as_string()};
  }
  throw std::runtime_error("not a reply message");
}

std::optional<Event> PortRecorder::next_event(int64_t port, std::chrono::milliseconds timeout) {
  auto message = next(port, timeout);
  if (!message) return std::nullopt;
  const auto &items = message->as_list();
  if (items.size() != 2 || items[0].as_int() != 0) throw std::runtime_error("not a stream item");
  const auto &pair = items[1].as_list();
  if (pair.size() != 2) throw std::runtime_error("an event is a (kind, message) pair");
  return Event{pair[0].as_int(), pair[1].as_string()};
}

size_t PortRecorder::pending(int64_t port) {
  std::lock_guard lock(mutex_);
  return queues_[port].size();
}

wire_uint_8_list *wire_text(const std::string &text) {
  auto *list = new_uint_8_list_0(static_cast<int32_t>(text.size()));
  if (!text.empty()) std::memcpy(list->ptr, text.data(), text.size());
  return list;
}

wire_StringList *wire_texts(const std::vector<std::string> &texts) {
  auto *list = new_StringList_0(static_cast<int32_t>(texts.size()));
  for (size_t i = 0; i < texts.size(); ++i) list->ptr[i] = wire_text(texts[i]);
  return list;
}

}  // namespace vesk::testing
