#include "bridge_generated/worker_pool.h"

#include <pthread.h>

#include <string>

namespace vesk::bridge {

void WorkerPool::submit(std::function<void()> task) {
  std::call_once(started_, [this] { start_threads(); });
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  task_ready_.notify_one();
}

void WorkerPool::start_threads() {
  threads_.reserve(thread_count_);
  for (size_t i = 0; i < thread_count_; ++i) {
    threads_.emplace_back([this, i] {
      const std::string name = "vesk-call-" + std::to_string(i);
      pthread_setname_np(pthread_self(), name.c_str());
      work();
    });
  }
}

void WorkerPool::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      task_ready_.wait(lock, [this] { return !tasks_.empty(); });
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

}  // namespace vesk::bridge
