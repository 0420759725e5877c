#pragma once

#include <QString>
#include <QVariant>
#include <coroutine>
#include <memory>
#include <optional>

class EnginePorts;

// A single-use reply port: `co_await reply.arrival()` gives the first
// message that the engine posts to `reply.port()`; later messages are
// ignored. The port closes when this object goes away.
class PendingReply {
  struct State {
    std::optional<QVariant> message;
    std::coroutine_handle<> waiter;
  };

 public:
  class Arrival {
   public:
    explicit Arrival(std::shared_ptr<State> state) : state_(std::move(state)) {}
    bool await_ready() const noexcept { return state_->message.has_value(); }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { state_->waiter = waiter; }
    QVariant await_resume() { return std::move(*state_->message); }

   private:
    std::shared_ptr<State> state_;
  };

  PendingReply(EnginePorts &ports, const QString &name);
  ~PendingReply();
  PendingReply(const PendingReply &) = delete;
  PendingReply &operator=(const PendingReply &) = delete;

  qint64 port() const { return port_; }
  Arrival arrival() const { return Arrival(state_); }

 private:
  EnginePorts &ports_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
  qint64 port_;
};
