#include "bridge_generated/message.h"

#include <atomic>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "core/logger.h"

namespace vesk::bridge {
namespace {

std::atomic<vesk_post_fn> registered_post{nullptr};

// A message tree that owns all of its nodes; it lives only for one post.
class Message {
 public:
  vesk_value *null() { return node(VESK_NULL); }

  vesk_value *int64(int64_t number) {
    auto *value = node(VESK_INT64);
    value->value.as_int64 = number;
    return value;
  }

  vesk_value *string(std::string_view text) {
    auto *value = node(VESK_STRING);
    value->value.as_string = texts_.emplace_back(text).c_str();
    return value;
  }

  vesk_value *list(std::initializer_list<vesk_value *> items) {
    auto &storage = lists_.emplace_back(items);
    auto *value = node(VESK_LIST);
    value->value.as_list.length = static_cast<intptr_t>(storage.size());
    value->value.as_list.values = storage.data();
    return value;
  }

 private:
  vesk_value *node(vesk_value_type type) {
    auto &value = nodes_.emplace_back();
    value.type = type;
    return &value;
  }

  std::deque<vesk_value> nodes_;
  std::deque<std::string> texts_;
  std::deque<std::vector<vesk_value *>> lists_;
};

template <class Build>
void post(int64_t port, Build &&build) noexcept {
  auto post_fn = registered_post.load(std::memory_order_acquire);
  if (post_fn == nullptr) return;
  try {
    Message message;
    vesk_value *root = build(message);
    post_fn(port, root);  // whether the port accepted it is not our concern
  } catch (...) {
    // Could not allocate the message: it is lost, as a refused one would be.
  }
}

// A call's log records reach standard error before its reply does, so
// whoever waits for the reply finds them there.
void flush_log_before_reply() noexcept {
  try {
    core::engine_log().flush();
  } catch (...) {
    // The records stay pending and go out with the next write.
  }
}

}  // namespace

void set_post_function(vesk_post_fn post) noexcept {
  registered_post.store(post, std::memory_order_release);
}

void post_success(int64_t port) noexcept {
  flush_log_before_reply();
  post(port, [](Message &m) { return m.list({m.int64(0), m.null()}); });
}

void post_error(int64_t port, std::string_view code, std::string_view message) noexcept {
  flush_log_before_reply();
  post(port, [&](Message &m) {
    return m.list({m.int64(1), m.string(code), m.string(message), m.null()});
  });
}

void post_stream_item(int64_t port, int32_t kind, std::string_view message) noexcept {
  post(port, [&](Message &m) {
    return m.list({m.int64(0), m.list({m.int64(kind), m.string(message)})});
  });
}

void free_value_tree(vesk_value *value) noexcept {
  if (value == nullptr) return;
  if (value->type == VESK_STRING) {
    std::free(const_cast<char *>(value->value.as_string));
  } else if (value->type == VESK_LIST) {
    for (intptr_t i = 0; i < value->value.as_list.length; ++i) {
      free_value_tree(value->value.as_list.values[i]);
    }
    std::free(value->value.as_list.values);
  }
  std::free(value);
}

}  // namespace vesk::bridge
