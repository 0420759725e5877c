#include "cli_engine.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace vesk::cli {
namespace {

CliEngine *the_engine = nullptr;
// How soon printed events reach a pipe or file while a command waits.
constexpr auto kFlushInterval = std::chrono::milliseconds(50);

const vesk_value *item(const vesk_value *list, intptr_t index) {
  if (list == nullptr || list->type != VESK_LIST || index >= list->value.as_list.length) {
    return nullptr;
  }
  return list->value.as_list.values[index];
}

std::string_view string_of(const vesk_value *value) {
  return value != nullptr && value->type == VESK_STRING ? value->value.as_string : "";
}

// "[kind] text" on standard output in one piece, so the line stays whole:
// printf's reading of its format cost more than the rest of posting. A
// line that fits is made on the stack and written with one call.
void print_event(int64_t kind, std::string_view text) {
  char line[256];
  char *at = line;
  *at++ = '[';
  at = std::to_chars(at, at + 20, kind).ptr;
  *at++ = ']';
  *at++ = ' ';
  const std::size_t head = static_cast<std::size_t>(at - line);
  if (text.size() < sizeof line - head) {
    std::memcpy(at, text.data(), text.size());
    at += text.size();
    *at++ = '\n';
    std::fwrite(line, 1, static_cast<std::size_t>(at - line), stdout);
    return;
  }
  flockfile(stdout);
  fwrite_unlocked(line, 1, head, stdout);
  fwrite_unlocked(text.data(), 1, text.size(), stdout);
  fputc_unlocked('\n', stdout);
  funlockfile(stdout);
}

}  // namespace

CliEngine::CliEngine() {
  the_engine = this;
  store_post_message_function(&CliEngine::post);
}

int64_t CliEngine::new_port() {
  std::lock_guard lock(mutex_);
  return next_port_++;
}

bool CliEngine::post(int64_t port, vesk_value *message) {
  auto &self = *the_engine;
  const vesk_value *action = item(message, 0);
  if (action == nullptr || action->type != VESK_INT64) return false;

  if (port == self.event_port_.load(std::memory_order_acquire)) {
    const vesk_value *event = item(message, 1);
    const vesk_value *kind_value = item(event, 0);
    const int64_t kind = kind_value != nullptr ? kind_value->value.as_int64 : -1;
    const std::string_view text = string_of(item(event, 1));
    if (!self.seen_already(kind)) {
      const std::lock_guard lock(self.mutex_);
      if (self.first_event_locked(kind) == nullptr) {
        self.first_events_.emplace_back(kind, text);
        if (kind >= 0 && kind < 64) {
          self.seen_kinds_.fetch_or(std::uint64_t{1} << kind, std::memory_order_release);
        }
      }
    }
    // Flushed by the waiting thread, not per line: a busy service sends an
    // event per request.
    print_event(kind, text);
    return true;
  }
  std::unique_lock lock(self.mutex_);
  Reply reply;
  reply.ok = action->value.as_int64 == 0;
  if (!reply.ok) {
    reply.code = string_of(item(message, 1));
    reply.message = string_of(item(message, 2));
  }
  self.replies_.emplace_back(port, std::move(reply));
  lock.unlock();
  self.arrived_.notify_all();
  return true;
}

Reply CliEngine::wait_reply(int64_t port) {
  std::unique_lock lock(mutex_);
  for (;;) {
    for (auto it = replies_.begin(); it != replies_.end(); ++it) {
      if (it->first == port) {
        Reply reply = std::move(it->second);
        replies_.erase(it);
        return reply;
      }
    }
    if (arrived_.wait_for(lock, kFlushInterval) == std::cv_status::timeout) std::fflush(stdout);
  }
}

std::optional<std::string> CliEngine::first_event(int64_t kind) {
  std::lock_guard lock(mutex_);
  const std::string *first = first_event_locked(kind);
  if (first == nullptr) return std::nullopt;
  return *first;
}

bool CliEngine::seen_already(int64_t kind) const {
  return kind >= 0 && kind < 64 && ((seen_kinds_.load(std::memory_order_acquire) >> kind) & 1) != 0;
}

const std::string *CliEngine::first_event_locked(int64_t kind) const {
  for (const auto &[seen_kind, text] : first_events_) {
    if (seen_kind == kind) return &text;
  }
  return nullptr;
}

void CliEngine::print_events() {
  const int64_t port = new_port();
  {
    std::lock_guard lock(mutex_);
    event_port_ = port;
  }
  wire_create_log_stream(port);
}

wire_uint_8_list *CliEngine::text(const std::string &value) {
  auto *list = new_uint_8_list_0(static_cast<int32_t>(value.size()));
  if (!value.empty()) std::memcpy(list->ptr, value.data(), value.size());
  return list;
}

wire_StringList *CliEngine::texts(const std::vector<std::string> &values) {
  auto *list = new_StringList_0(static_cast<int32_t>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) list->ptr[i] = text(values[i]);
  return list;
}

}  // namespace vesk::cli
