#pragma once

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

// A value that arrives later, set once from a callback and awaited by one
// coroutine: `T value = co_await pending.wait();`. Copies share the value,
// so a callback can hold one while the coroutine awaits another. Later sets
// are ignored.
template <class T>
class Pending {
  struct State {
    std::optional<T> value;
    std::coroutine_handle<> waiter;
  };

 public:
  class Awaiter {
   public:
    explicit Awaiter(std::shared_ptr<State> state) : state_(std::move(state)) {}
    bool await_ready() const noexcept { return state_->value.has_value(); }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { state_->waiter = waiter; }
    T await_resume() { return std::move(*state_->value); }

   private:
    std::shared_ptr<State> state_;
  };

  bool isSet() const { return state_->value.has_value(); }

  // Resumes the awaiting coroutine, if any, before returning.
  void set(T value) {
    if (state_->value) return;
    state_->value = std::move(value);
    if (auto waiter = std::exchange(state_->waiter, {})) waiter.resume();
  }

  // Forgets the awaiting coroutine, which is going away without its value.
  void abandon() { state_->waiter = {}; }

  Awaiter wait() const { return Awaiter(state_); }

 private:
  std::shared_ptr<State> state_ = std::make_shared<State>();
};
