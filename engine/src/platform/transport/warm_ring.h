#pragma once

#include <array>
#include <cstddef>
#include <memory>

namespace vesk::transport {

// The last `Size` objects to turn warm: the next one to turn warm takes the
// place of the one that did so longest ago, which is then cold. Not for
// concurrent use (one per thread).
template <class T, std::size_t Size>
class WarmRing {
 public:
  // Puts `object` in the oldest one's place; that one, if it still lives,
  // for the caller to cool.
  std::shared_ptr<T> enter(std::weak_ptr<T> object) {
    std::weak_ptr<T> &slot = slots_[next_];
    next_ = (next_ + 1) % Size;
    std::shared_ptr<T> coldest = slot.lock();
    slot = std::move(object);
    return coldest;
  }

 private:
  std::array<std::weak_ptr<T>, Size> slots_;
  std::size_t next_ = 0;
};

}  // namespace vesk::transport
