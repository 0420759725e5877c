#include "bridge_generated/message.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include "core/logger.h"

namespace vesk::bridge {
namespace {

std::atomic<vesk_post_fn> registered_post{nullptr};

// A message tree that owns all of its nodes, in place: a busy service posts
// an event per request, and the largest message has five nodes, two lists
// and two texts. It lives only for one post. A message that would outgrow
// it throws, and is lost as one that cannot be allocated.
class Message {
 public:
  vesk_value *null() { return node(VESK_NULL); }

  vesk_value *int64(int64_t number) {
    auto *value = node(VESK_INT64);
    value->value.as_int64 = number;
    return value;
  }

  vesk_value *string(std::string_view text) {
    auto &stored = texts_.at(text_count_++);
    auto *value = node(VESK_STRING);
    value->value.as_string = stored.hold(text);
    return value;
  }

  vesk_value *list(std::initializer_list<vesk_value *> items) {
    auto &storage = lists_.at(list_count_++);
    if (items.size() > storage.size()) throw std::length_error("message list too long");
    std::copy(items.begin(), items.end(), storage.begin());
    auto *value = node(VESK_LIST);
    value->value.as_list.length = static_cast<intptr_t>(items.size());
    value->value.as_list.values = storage.data();
    return value;
  }

 private:
  vesk_value *node(vesk_value_type type) {
    auto &value = nodes_.at(node_count_++);
    value.type = type;
    return &value;
  }

  // One text of the message, ending in NUL: in place when short, as the
  // event of every request is, else in a string.
  class Text {
   public:
    const char *hold(std::string_view text) {
      if (text.size() < short_.size()) {
        std::memcpy(short_.data(), text.data(), text.size());
        short_[text.size()] = '\0';
        return short_.data();
      }
      long_.assign(text);
      return long_.c_str();
    }

   private:
    std::array<char, 64> short_;
    std::string long_;
  };

  std::array<vesk_value, 6> nodes_{};
  std::array<Text, 2> texts_;
  std::array<std::array<vesk_value *, 4>, 2> lists_{};
  std::size_t node_count_ = 0;
  std::size_t text_count_ = 0;
  std::size_t list_count_ = 0;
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
