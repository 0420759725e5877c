#pragma once

#include <condition_variable>
#include <mutex>

namespace vesk::core {

// A reader/writer lock that never lets a waiting writer starve: once a writer
// waits, new readers queue behind it. (std::shared_mutex makes no such
// promise.) Meets the SharedMutex requirements used by std::shared_lock and
// std::unique_lock.
class FairSharedMutex {
 public:
  void lock();
  void unlock();
  void lock_shared();
  void unlock_shared();

 private:
  std::mutex mutex_;
  std::condition_variable readers_may_enter_;
  std::condition_variable writer_may_enter_;
  int active_readers_ = 0;
  int waiting_writers_ = 0;
  bool writer_active_ = false;
};

}  // namespace vesk::core
