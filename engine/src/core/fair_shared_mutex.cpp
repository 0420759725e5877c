#include "core/fair_shared_mutex.h"

namespace vesk::core {

void FairSharedMutex::lock() {
  std::unique_lock guard(mutex_);
  ++waiting_writers_;
  writer_may_enter_.wait(guard, [this] { return !writer_active_ && active_readers_ == 0; });
  --waiting_writers_;
  writer_active_ = true;
}

void FairSharedMutex::unlock() {
  {
    std::lock_guard guard(mutex_);
    writer_active_ = false;
  }
  writer_may_enter_.notify_one();
  readers_may_enter_.notify_all();
}

void FairSharedMutex::lock_shared() {
  std::unique_lock guard(mutex_);
  readers_may_enter_.wait(guard, [this] { return !writer_active_ && waiting_writers_ == 0; });
  ++active_readers_;
}

void FairSharedMutex::unlock_shared() {
  bool last_reader;
  {
    std::lock_guard guard(mutex_);
    last_reader = --active_readers_ == 0;
  }
  if (last_reader) writer_may_enter_.notify_one();
}

}  // namespace vesk::core
