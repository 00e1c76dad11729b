/*
 * Runs submitted tasks on a fixed set of threads that take them first in, first out from one queue
 * guarded by one mutex and condition variable.
 */
#include "lib/commands/task_pool.hpp"

#include <algorithm>

namespace vesparo {

// hardware_concurrency may report 0 when unknown; the max then gives MIN_WORKERS.
TaskPool::TaskPool()
    : TaskPool(std::max<std::size_t>(MIN_WORKERS, std::thread::hardware_concurrency())) {}

TaskPool::TaskPool(std::size_t workers) {
  // An explicit count below MIN_WORKERS, 0 included, is raised to it.
  workers = std::max(workers, MIN_WORKERS);
  workers_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { serve(); });
}

TaskPool::~TaskPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& worker : workers_) worker.join();
}

void TaskPool::submit(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void TaskPool::serve() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // stopping_ is tested before the queue, so once it is set, workers return even with tasks
      // still queued, and those tasks never run.
      if (stopping_) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // The task runs with the lock released, so submit and other workers carry on meanwhile.
    try {
      task();
    } catch (...) {
      // The dispatcher answers a failed command itself; whatever still escapes
      // must not take the worker down with it.
    }
  }
}

}  // namespace vesparo
