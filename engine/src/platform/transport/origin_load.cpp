#include "platform/transport/origin_load.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace vesk::transport {

namespace asio = boost::asio;

// A waiting request: listed while it waits, until it is woken or its wait
// ends on its own.
struct OriginLoad::Wait {
  asio::steady_timer timer;
  std::list<Wait *>::iterator place;
  bool listed = false;
  std::shared_ptr<OriginConnection> handed;
};

asio::awaitable<std::shared_ptr<OriginConnection>> OriginLoad::wait(
    std::chrono::steady_clock::time_point until) {
  if (closed_) co_return nullptr;
  Wait wait{asio::steady_timer(co_await asio::this_coro::executor, until), {}, true, nullptr};
  wait.place = waits_.insert(waits_.end(), &wait);
  // Unlisted however the wait ends, also when the loop destroys the frame.
  struct Unlist {
    OriginLoad &load;
    Wait &wait;
    ~Unlist() {
      if (wait.listed) load.waits_.erase(wait.place);
    }
  } unlist{*this, wait};
  co_await wait.timer.async_wait(asio::as_tuple(asio::use_awaitable));
  // Handed over also when the wait had run out just before.
  co_return std::move(wait.handed);
}

bool OriginLoad::hand_over(std::shared_ptr<OriginConnection> &connection) {
  if (waits_.empty()) return false;
  waits_.front()->handed = std::move(connection);
  wake_one();
  return true;
}

void OriginLoad::wake_one() {
  if (waits_.empty()) return;
  Wait *first = waits_.front();
  waits_.pop_front();
  first->listed = false;
  first->timer.cancel();
}

void OriginLoad::wake_all(bool closing) {
  if (closing) closed_ = true;
  while (!waits_.empty()) wake_one();
}

void OriginLoad::abandon_waits() {
  closed_ = true;
  for (Wait *wait : waits_) wait->listed = false;
  waits_.clear();
}

OpenConnectionSlot::OpenConnectionSlot(std::shared_ptr<OriginLoad> load) : load_(std::move(load)) {
  ++load_->open_;
}

OpenConnectionSlot &OpenConnectionSlot::operator=(OpenConnectionSlot &&other) noexcept {
  if (this != &other) {
    release();
    load_ = std::move(other.load_);
  }
  return *this;
}

void OpenConnectionSlot::release() noexcept {
  if (!load_) return;
  --load_->open_;
  if (!load_->closed_) load_->wake_one();
  load_.reset();
}

}  // namespace vesk::transport
