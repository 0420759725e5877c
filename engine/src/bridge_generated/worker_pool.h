#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vesk::bridge {

// A fixed pool of threads that run queued tasks in order of arrival. The
// threads start with the first queued task. The pool is meant to live as long
// as the process: destroying it while tasks are queued or running is not
// supported.
class WorkerPool {
 public:
  explicit WorkerPool(size_t threads) : thread_count_(threads) {}
  WorkerPool(const WorkerPool &) = delete;
  WorkerPool &operator=(const WorkerPool &) = delete;

  // Queues a task and returns at once. A task must not throw.
  void submit(std::function<void()> task);

 private:
  void start_threads();
  void work();

  const size_t thread_count_;
  std::once_flag started_;
  std::mutex mutex_;
  std::condition_variable task_ready_;
  std::deque<std::function<void()>> tasks_;
  std::vector<std::thread> threads_;
};

}  // namespace vesk::bridge
